/*
 * Checks that SettingsCurrenciesAndFinalMark carries the single row of the old ver table into the
 * new settings, currency names and field captions, and finally marks the migration as complete. It
 * updates rows that the target already has, and its work must survive a rollback.
 */
#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {

namespace {

class SettingsTest : public PlanFixture {
protected:
    SettingsTest() {
        // Starts from a value other than the expected "0", so that finding "0" later proves the
        // call wrote it.
        ExecTarget("update main set main_value = '-1' where main_name = 'MinorVersion'");
        ExecSource(ToCp1251("insert into ver values (9, 'Тело письма', 'smtp.firma.ru', null, 25, null, 'Проверка', "
                            "'руб.', 'USD', 'Обучение', 'Апгрейд')"));
    }

    // Returns a setting as UTF-8, so it can be compared with the literals in this file.
    std::string Main(const char* name) {
        return ToUtf8(TargetText(std::string("select main_value from main where main_name = '") + name + "'"));
    }
};

TEST_F(SettingsTest, OldSettingsAndTheCompletionMarkAreDurable) {
    SettingsCurrenciesAndFinalMark(run);
    // Would undo anything still pending in tr2, so the values read below are committed ones.
    run.tr2.RollbackRetaining();  // nothing left uncommitted

    EXPECT_EQ(Main("BodyTest"), "Тело письма");
    EXPECT_EQ(Main("SmtpServerName"), "smtp.firma.ru");
    EXPECT_EQ(Main("SmtpServerPort"), "25");
    EXPECT_EQ(Main("SubjectTest"), "Проверка");
    EXPECT_EQ(Main("MinorVersion"), "0");

    // Missing values arrive as empty text.
    EXPECT_FALSE(TargetIsNull("select main_value from main where main_name = 'SmtpServerNameTest'"));
    EXPECT_EQ(Main("SmtpServerNameTest"), "");
    EXPECT_EQ(Main("SmtpServerPortTest"), "");

    EXPECT_EQ(ToUtf8(TargetText("select valut_name from valut where valut_id = 1")), "руб.");
    EXPECT_EQ(TargetText("select valut_name from valut where valut_id = 2"), "USD");

    // The first mark's caption goes to field 1143, the second's to 1142.
    EXPECT_EQ(ToUtf8(TargetText("select fld_capt from fld where fld_id = 1143")), "Обучение");
    EXPECT_EQ(ToUtf8(TargetText("select fld_capt from fld where fld_id = 1142")), "Апгрейд");
}

// A setting or currency without a target row is skipped, not inserted, and the completion mark is
// still written.
TEST_F(SettingsTest, MissingTargetRowsAreLeftOut) {
    ExecTarget("delete from main where main_name = 'BodyTest'");
    ExecTarget("delete from valut where valut_id = 2");

    SettingsCurrenciesAndFinalMark(run);

    EXPECT_EQ(CountTarget("main", "main_name = 'BodyTest'"), 0);
    EXPECT_EQ(CountTarget("valut"), 1);
    EXPECT_EQ(TargetText("select main_value from main where main_name = 'MinorVersion'"), "0");
}

}  // namespace

}  // namespace qx::test
