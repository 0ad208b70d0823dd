#include <iterator>
#include <string>
#include <vector>

#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"
#include "schema_helpers/AddAttribute.h"

namespace qx {

namespace {

// The classifier references point at the child level; the parent levels live on as groups.
const ColumnPair kCompanyColumns[] = {
    {"IdCust", "COMP_ID"},
    {"IDUSER", "USR_ID"},
    {"DATECR", "COMP_DATE_REG"},
    {"COMPANY", "COMP_NAME"},
    {"FAX", "COMP_FAX"},
    {"ADDRESS", "COMP_ADR"},
    {"CITY", "COMP_CITY"},
    {"IDREGION", "TERR_ID"},
    {"IDREKLAMA2", "SRC_ID"},
    {"IDSEGMENT2", "SEGM_ID"},
    {"OTHER", "COMP_NOTE"},
    {"IDPERSP", "PERSP_ID"},
    {"WWW", "COMP_WWW"},
};

// Each old custom field becomes a registered company attribute with a column of its own, mapped from
// the old column of the same field. A field whose attribute failed still adds its pair: the copy
// then stops the run instead of dropping the field's values.
void AddCustomFields(RunContext& run, std::vector<ColumnPair>& columns) {
    run.sql11.Run("select FIELDNAME, CAPTION, FIELDSIZE from CUSTOMFIELDS");
    run.sql21.Close();

    std::string columnName;
    while (!run.sql11.Eof()) {
        std::string fieldName = run.sql11.Column("FIELDNAME").AsText();
        AddAttribute(run.sql21, run.reporter, run.sql11.Column("CAPTION").AsText(),
                     run.sql11.Column("FIELDSIZE").AsInteger(), columnName);
        columns.push_back({std::move(fieldName), columnName});
        run.sql11.Next();
    }
}

}  // namespace

void CompaniesAndCustomFields(RunContext& run) {
    std::vector<ColumnPair> columns(std::begin(kCompanyColumns), std::end(kCompanyColumns));
    AddCustomFields(run, columns);

    // New columns must be committed before rows can be written into them.
    run.tr2.CommitRetaining();

    Copy(run, columns, TableCopy{"CUSTOMER", "COMP", object::COMP});
}

}  // namespace qx
