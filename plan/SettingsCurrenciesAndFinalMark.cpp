#include <fmt/format.h>

#include <string>

#include "db/ValueConversion.h"
#include "plan/MigrationPlan.h"
#include "run/RunContext.h"
#include "transfer/RowWriter.h"

namespace qx {

namespace {

struct SettingSource {
    const char* mainName;      // row of main
    const char* sourceColumn;  // column of the old ver row
};

const SettingSource kMailSettings[] = {
    {"BodyTest", "BODYTEST"},
    {"SmtpServerName", "HOSTINFO"},
    {"SmtpServerNameTest", "HOSTTEST"},
    {"SmtpServerPort", "PORTINFO"},
    {"SmtpServerPortTest", "PORTTEST"},
    {"SubjectTest", "SUBJTEST"},
};

// Puts a column of the old ver row (on sql11), as text, into one row of a table of the new database;
// changes that row only, so a row the target lacks is left out. A value the new database refuses names
// both columns.
void CopySetting(RunContext& run, const char* sourceColumn, const char* table, const char* valueColumn,
                 const char* keyColumn, const Variant& key) {
    Statement& st = run.sql21;
    st.SetText(fmt::format("update {0} set {1} = :{1} where {2} = :{2}", table, valueColumn, keyColumn));
    const std::string step = fmt::format("ver.{} => {}.{} ({} = {})", sourceColumn, table, valueColumn, keyColumn, ToText(key));
    RowWriter writer(run, st, {step, "ver", table, {}, {valueColumn}}, {});
    writer.Write({}, [&] {
        st.Param(keyColumn).SetVariant(key);
        st.Param(valueColumn).SetText(run.sql11.Column(sourceColumn).AsText());
    });
}

}  // namespace

// The old settings live in the one row of ver; missing values arrive as empty text.
void SettingsCurrenciesAndFinalMark(RunContext& run) {
    run.sql11.Run("select * from ver");

    for (const SettingSource& s : kMailSettings)
        CopySetting(run, s.sourceColumn, "main", "main_value", "main_name", std::string(s.mainName));
    run.tr2.CommitRetaining();  // also covers the group sequence reset of the client lists

    CopySetting(run, "VALUTA1", "valut", "valut_name", "valut_id", int64_t{1});
    CopySetting(run, "VALUTA2", "valut", "valut_name", "valut_id", int64_t{2});

    // The first mark's caption belongs to field 1143, the second's to 1142.
    CopySetting(run, "PRIZNAK1", "fld", "fld_capt", "fld_id", int64_t{1143});
    CopySetting(run, "PRIZNAK2", "fld", "fld_capt", "fld_id", int64_t{1142});

    // The completion mark replaces the under-conversion mark.
    run.sql21.Run("update main set main_value = 0 where main_name = 'MinorVersion'");
    run.tr2.CommitRetaining();
}

}  // namespace qx
