/*
 * Creates a text column on COMP and describes it in the FLD registry, both through the caller's
 * statement and in its transaction. AddAttribute draws an id, names the column after it, alters
 * the table and then hands a filled row to InsertFldRow. An error in any of these steps ends in
 * one catch block, so the column and its registry row are undone together. InsertFldRow has no
 * handler of its own, so other callers see its errors.
 */
#include "schema_helpers/AddAttribute.h"

#include <exception>

#include <fmt/format.h>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Generators.h"
#include "run/RunContext.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx {

namespace {

// Registry values of a plain text attribute of the company object, as the new edition expects them.
constexpr int kCompanyObject = 1;
constexpr int kCompanyTableId = 79;
constexpr int kTextFieldType = 2;
constexpr int kTextFieldFormType = 37;

// The parameters are bound by name in InsertFldRow, so a column added here also needs a value set
// there.
const char* const kInsertFld =
    "INSERT INTO FLD (FLD_ID, OBJ_ID,TAB_ID,FLD_NAME,FLD_CAPT,FLD_TYPE,FLD_SIZE,FLD_PK_ORD,FLD_NAME_ORD,"
    "FLD_FTYPE,FLD_NOTNULL,FLD_DEFAULT,FLD_SORT,FLD_DISP,FLD_READONLY,FLD_TYPES,FLD_SQL,FLD_PARAMS) VALUES "
    "(:FLD_ID, :OBJ_ID, :TAB_ID, :FLD_NAME, :FLD_CAPT, :FLD_TYPE, :FLD_SIZE, :FLD_PK_ORD, :FLD_NAME_ORD, "
    ":FLD_FTYPE, :FLD_NOTNULL, :FLD_DEFAULT, :FLD_SORT, :FLD_DISP, :FLD_READONLY, :FLD_TYPES, :FLD_SQL, "
    ":FLD_PARAMS)";

}  // namespace

void AddAttribute(Statement& statement, RunReporter& reporter, const std::string& caption, int size,
                  std::string& columnName) {
    const std::string tableName = "COMP";
    const std::string columnType = fmt::format("VARCHAR({})", size);
    const std::string constraintClause;  // none: the column may stay empty
    const std::string no = "0";
    const std::string yes = "1";
    const std::string empty;

    try {
        // One id serves as both the registry key and part of the column name, which ties the two
        // together. The draw stands outside the transaction, so a rollback leaves a gap in the
        // ids.
        const int id = static_cast<int>(Generators(statement).Draw("FLD_ID", 1));
        // An id of 512 gives FLD512_ID. The name is set before the column exists, so a filled
        // columnName does not by itself mean success.
        columnName = fmt::format("FLD{}_ID", id);

        // New attributes share the company's current highest sort place.
        statement.Run(fmt::format("select max(FLD_SORT) from FLD where OBJ_ID = {}", kCompanyObject));
        const int sort = statement.Column(0).AsInteger();

        statement.Run(fmt::format("ALTER TABLE {} ADD {} {} {}", tableName, columnName, columnType,
                                  constraintClause));
        // The same statement object is used again for the insert, so it is closed first.
        statement.Close();

        FldRow row;
        row.FLD_ID = id;
        row.OBJ_ID = kCompanyObject;
        row.FLD_NAME = columnName;
        row.TAB_ID = kCompanyTableId;
        row.FLD_CAPT = caption;
        row.FLD_PK_ORD = -1;
        row.FLD_NAME_ORD = -1;
        row.FLD_TYPE = kTextFieldType;
        row.FLD_SIZE = size;
        row.FLD_DEFAULT = empty;
        row.FLD_SORT = sort;
        row.FLD_DISP = yes;
        row.FLD_READONLY = no;
        row.FLD_NOTNULL = no;
        row.FLD_TYPES = empty;
        row.FLD_SQL = empty;
        row.FLD_PARAMS = empty;
        // Runs inside the try block: a refused registry row also takes back the new column.
        InsertFldRow(statement, row);
    } catch (const std::exception& e) {
        // The operator decides after the run; the attributes of this transaction go with the failed one.
        statement.Trans().RollbackRetaining();
        reporter.ShowAttributeError(ToCp1251("Ошибка создания нового атрибута!\r") + e.what());
    }
}

void InsertFldRow(Statement& statement, const FldRow& row) {
    statement.SetText(kInsertFld);
    statement.Param("FLD_ID").SetInteger(row.FLD_ID);
    statement.Param("OBJ_ID").SetInteger(row.OBJ_ID);
    statement.Param("TAB_ID").SetInteger(row.TAB_ID);
    // The engine stores unquoted column names in upper case, so the registry name has to match
    // that form.
    statement.Param("FLD_NAME").SetText(AsciiUpper(row.FLD_NAME));
    statement.Param("FLD_CAPT").SetText(row.FLD_CAPT);
    statement.Param("FLD_TYPE").SetInteger(row.FLD_TYPE);
    statement.Param("FLD_SIZE").SetInteger(row.FLD_SIZE);
    statement.Param("FLD_PK_ORD").SetInteger(row.FLD_PK_ORD);
    statement.Param("FLD_NAME_ORD").SetInteger(row.FLD_NAME_ORD);
    // Not taken from the row: FldRow has no such field, so every row written here gets the text
    // attribute's value.
    statement.Param("FLD_FTYPE").SetInteger(kTextFieldFormType);
    statement.Param("FLD_NOTNULL").SetText(row.FLD_NOTNULL);
    statement.Param("FLD_DEFAULT").SetVariant(row.FLD_DEFAULT);
    statement.Param("FLD_SORT").SetInteger(row.FLD_SORT);
    statement.Param("FLD_DISP").SetText(row.FLD_DISP);
    statement.Param("FLD_READONLY").SetText(row.FLD_READONLY);
    statement.Param("FLD_TYPES").SetText(row.FLD_TYPES);
    statement.Param("FLD_SQL").SetText(row.FLD_SQL);
    statement.Param("FLD_PARAMS").SetText(row.FLD_PARAMS);
    statement.Execute();
    statement.Close();
}

}  // namespace qx
