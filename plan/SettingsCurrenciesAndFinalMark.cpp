#include <string>

#include "run/RunContext.h"
#include "plan/MigrationPlan.h"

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

// Changes the setting's row only; a setting the target lacks is left out.
void SetMainValue(RunContext& run, const std::string& name, const std::string& value) {
    run.sql21.SetText("update main set main_value = :main_value where main_name = :main_name");
    run.sql21.Param("main_name").SetText(name);
    run.sql21.Param("main_value").SetText(value);
    run.sql21.Execute();
}

}  // namespace

// The old settings live in the one row of ver; missing values arrive as empty text.
void SettingsCurrenciesAndFinalMark(RunContext& run) {
    run.sql11.Run("select * from ver");
    auto old = [&run](const char* column) { return run.sql11.Column(column).AsText(); };

    for (const SettingSource& s : kMailSettings) SetMainValue(run, s.mainName, old(s.sourceColumn));
    run.tr2.CommitRetaining();  // also covers the group sequence reset of the client lists

    run.sql21.SetText("update valut set valut_name = :valut_name where valut_id = :valut_id");
    run.sql21.Param("valut_name").SetText(old("VALUTA1"));
    run.sql21.Param("valut_id").SetInteger(1);
    run.sql21.Execute();
    run.sql21.Param("valut_name").SetText(old("VALUTA2"));
    run.sql21.Param("valut_id").SetInteger(2);
    run.sql21.Execute();

    // The first mark's caption belongs to field 1143, the second's to 1142.
    run.sql21.SetText("update fld set fld_capt = :fld_capt where fld_id = :fld_id");
    run.sql21.Param("fld_capt").SetText(old("PRIZNAK1"));
    run.sql21.Param("fld_id").SetInteger(1143);
    run.sql21.Execute();
    run.sql21.Param("fld_capt").SetText(old("PRIZNAK2"));
    run.sql21.Param("fld_id").SetInteger(1142);
    run.sql21.Execute();

    // The completion mark replaces the under-conversion mark.
    run.sql21.Run("update main set main_value = 0 where main_name = 'MinorVersion'");
    run.tr2.CommitRetaining();
}

}  // namespace qx
