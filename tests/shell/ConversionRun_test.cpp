/*
 * Drives whole conversion runs on a folder of databases and checks the messages, beeps, warnings
 * and report, and above all that the databases stay as they were. A typical test snapshots the
 * rows, runs a phase list of its own and compares the rows afterwards. Phases reach the run's open
 * connections and transactions through RunContext and may read, change, close or throw. Russian
 * error texts come back in CP1251 and are converted to UTF-8 for comparison.
 */
#include "shell/core/ConversionRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/Error.h"
#include "plan/MigrationPlan.h"
#include "shell/RunFolder.h"
#include "source_prep/SourceCleanup.h"

namespace qx::test {
namespace {

// googletest builds a new fixture for each test, so the databases, the reporter's counts and
// phasesReached start fresh; within one test they carry over from run to run.
class ConversionRunTest : public ::testing::Test {
protected:
    // Runs on the folder; the text of the error, or "" on success.
    std::string Run(std::vector<Phase> phases) {
        RunSettings settings;
        settings.workingFolder = folder.Path();
        ConversionRun run(reporter, settings, std::move(phases));
        try {
            // Only Error is caught; any other exception leaving Execute goes on to googletest and
            // fails the test.
            run.Execute();
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    // A phase list that only records that the phases were reached.
    std::vector<Phase> Recording() {
        // The lambda holds this, so the list must not outlive the fixture. A later run does not
        // clear the flag.
        return {[this](RunContext&) { phasesReached = true; }};
    }

    // Nobody but the caller is attached to the source.
    size_t SourceAttachments() {
        Connection db(SourceParams(folder.SourceFile()));
        db.Open();
        // The connection opened here counts itself, so a run that let go of the source leaves 1.
        return db.AttachedUserNames().size();
    }

    RunFolder folder;
    SilentReporter reporter;
    bool phasesReached = false;
};

struct GateCase {
    const char* name;
    const char* sourceSql;  // run on the source before the run, or ""
    const char* targetSql;
    const char* message;    // UTF-8; "{target}" stands for the new database's file
};

// Found by googletest through the argument's namespace; failures then show the case's name instead
// of the struct's raw bytes.
void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class ConversionRunGate : public ConversionRunTest, public ::testing::WithParamInterface<GateCase> {};

// Puts one database into the state of the case, then expects the run to stop before its first
// phase with the exact message and a single beep. The rows are read after the case's SQL, so the
// comparison is against the altered state.
TEST_P(ConversionRunGate, RefusesWithItsMessageAndChangesNothing) {
    const GateCase& c = GetParam();
    if (*c.sourceSql)
        folder.ExecSource(c.sourceSql);
    if (*c.targetSql)
        folder.ExecTarget(c.targetSql);
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    std::string expected = c.message;
    // The path is known only once the folder exists, so the case carries the 8-character mark
    // {target}, replaced here once.
    if (const size_t at = expected.find("{target}"); at != std::string::npos)
        expected.replace(at, 8, folder.TargetFile().string());

    EXPECT_EQ(ToUtf8(Run(Recording())), expected);

    EXPECT_FALSE(phasesReached);
    EXPECT_EQ(reporter.beeps, 1);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
    EXPECT_EQ(SourceAttachments(), 1u);
}

// The marks are read as numbers: 8 shows as 1.8, null as 1.0, and '020' in decimal as 20, so 2.20.
// The value -1 is the one a run writes into both marks while it works, so finding it means an
// earlier run did not finish. The function at the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Marks, ConversionRunGate,
    ::testing::Values(
        GateCase{"SourceMinusOne", "update ver set ver = -1", "",
                 "Предыдущая попытка конвертации не прошла успешно.\r"
                 "Использование базы данных для Tarvik 1 невозможно."},
        GateCase{"SourceEight", "update ver set ver = 8", "",
                 "База данных для Tarvik 1 не той версии.\rОбнаружена версия 1.8"},
        GateCase{"SourceNull", "update ver set ver = null", "",
                 "База данных для Tarvik 1 не той версии.\rОбнаружена версия 1.0"},
        GateCase{"TargetMinusOne", "", "update main set main_value = '-1' where main_name = 'MinorVersion'",
                 "Предыдущая попытка конвертации не прошла успешно.\r"
                 "Использование базы данных для Tarvik 2 невозможно."},
        GateCase{"Target020", "", "update main set main_value = '020' where main_name = 'MinorVersion'",
                 "База данных для Tarvik 2 не той версии.\rОбнаружена версия 2.20"},
        GateCase{"Target19", "", "update main set main_value = '19' where main_name = 'MinorVersion'",
                 "База данных для Tarvik 2 не той версии.\rОбнаружена версия 2.19"},
        // The reader's conversion error, naming the value, not the wrong-version message.
        GateCase{"TargetNoNumber", "", "update main set main_value = 'x19' where main_name = 'MinorVersion'",
                 "Значение 'x19' не является целым числом\rОтметка версии MinorVersion в таблице main файла "
                 "{target} не число; нужна свежая база данных Tarvik 2.0."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConversionRunTest, RefusesATargetSomeoneElseIsAttachedTo) {
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    {
        // An open attachment is enough for the refusal, even without a transaction.
        Connection other(TargetParams(folder.TargetFile()));
        other.Open();
        EXPECT_EQ(ToUtf8(Run(Recording())),
                  "Обнаружены подключения к базе Tarvik 2.\r"
                  "Конвертация возможна только при полном отключении от базы данных.");
    }
    EXPECT_FALSE(phasesReached);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
}

// The first run fails before any phase and leaves no attachment behind. The same folder and
// reporter then serve a second run, which shows that the failure left nothing that blocks it.
TEST_F(ConversionRunTest, MissingTargetFailsAtConnectAndASecondRunWorksOnceItIsThere) {
    std::filesystem::remove(folder.TargetFile());
    const auto sourceBefore = folder.SourceRows();

    const std::string message = ToUtf8(Run(Recording()));

    EXPECT_NE(message.find((folder.Path() / "2" / "QX.GDB").string()), std::string::npos) << message;
    EXPECT_FALSE(phasesReached);
    EXPECT_EQ(reporter.beeps, 0);  // the run never got past connecting
    EXPECT_EQ(SourceAttachments(), 1u);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);

    folder.PutTarget();
    EXPECT_EQ(Run(Recording()), "");
    EXPECT_TRUE(phasesReached);
}

// The renames matter on a file system that tells letter case apart, where a lookup by one fixed
// spelling would miss the files.
TEST_F(ConversionRunTest, FindsDatabaseFilesWhateverTheirLetterCase) {
    std::filesystem::rename(folder.SourceFile(), folder.Path() / "1" / "qx.gdb");
    std::filesystem::rename(folder.TargetFile(), folder.Path() / "2" / "qx.gdb");

    EXPECT_EQ(Run(Recording()), "");
    EXPECT_TRUE(phasesReached);
}

// The first phase reads the marks inside the run's own transactions and sees -1 in both, as a
// number in the source and as text in the target. The second changes rows in both without
// committing, so even a run that ends without an error must leave the rows as they were.
TEST_F(ConversionRunTest, MarksBothDatabasesThenRollsBackAndCommitsNothing) {
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    int sourceMark = 0;
    std::string targetMark;
    std::vector<Phase> phases = {
        [&](RunContext& run) {
            run.sql11.Run("select ver from ver");
            sourceMark = run.sql11.Column(0).AsInteger();
            run.sql21.Run("select main_value from main where main_name = 'MinorVersion'");
            targetMark = run.sql21.Column(0).AsText();
        },
        [&](RunContext& run) {
            run.sql11.Run("update ver set bodytest = 'changed'");
            run.sql21.Run("update main set main_value = 'changed' where main_name = 'BodyTest'");
            run.reporter.ShowProgress("step");
        },
    };

    EXPECT_EQ(Run(phases), "");

    EXPECT_EQ(sourceMark, -1);
    EXPECT_EQ(targetMark, "-1");
    EXPECT_EQ(reporter.lastStep, "step");
    EXPECT_EQ(reporter.beeps, 1);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
    EXPECT_EQ(SourceAttachments(), 1u);
}

// The old database's clean-up lives only in its transaction: closing the connection while that
// transaction is active, changed and never rolled back, must not make it durable.
TEST_F(ConversionRunTest, ClosingTheOldDatabaseWithItsCleanupActiveCommitsNothing) {
    folder.ExecSource("insert into users (iduser, name) values (0, 'zero')");
    const auto sourceBefore = folder.SourceRows();
    std::vector<Phase> phases = {[](RunContext& run) {
        SourceCleanup(run);
        // A change of the test's own, so that there is something to lose whatever the clean-up
        // did.
        run.sql11.Run("update users set name = 'changed'");
        run.db1.Close();
        throw Error("stopped after closing");
    }};

    // The run ends with its source already closed, and that must not put another message in place
    // of the phase's own.
    EXPECT_EQ(Run(phases), "stopped after closing");

    EXPECT_EQ(folder.SourceRows(), sourceBefore);
}

// The first phase changes the source so that the rollback has something to undo, the second fails,
// and the third must not be reached. One case throws a plain std::runtime_error; its text can come
// back from Run only if Execute turns it into an Error.
TEST_F(ConversionRunTest, PhaseFailureEndsTheRunWithItsTextAndTheSourceRolledBack) {
    struct Case {
        const char* name;
        Phase failing;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"run error", [](RunContext&) { throw Error("phase failed"); }, "phase failed"},
        {"other exception", [](RunContext&) { throw std::runtime_error("out of order"); }, "out of order"},
        {"target transaction gone",
         [](RunContext& run) {
             // The run's own clean-up then meets a transaction that has already ended, and must
             // still report the phase's error.
             run.tr2.Rollback();  // as when reopening the target fails halfway
             throw Error("reopen failed");
         },
         "reopen failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sourceBefore = folder.SourceRows();
        const auto targetBefore = folder.TargetRows();
        reporter.beeps = 0;
        bool after = false;
        std::vector<Phase> phases = {
            [](RunContext& run) { run.sql11.Run("update ver set bodytest = 'changed'"); },
            c.failing,
            [&](RunContext&) { after = true; },
        };

        EXPECT_EQ(Run(phases), c.message);

        EXPECT_FALSE(after);
        EXPECT_EQ(reporter.beeps, 1);
        EXPECT_EQ(folder.SourceRows(), sourceBefore);
        EXPECT_EQ(folder.TargetRows(), targetBefore);
        EXPECT_EQ(SourceAttachments(), 1u);
    }
}

// A failed write is told apart by the database the error came from, not by its text: the disk of that
// database's folder, never a record.
TEST_F(ConversionRunTest, AFailedWriteGetsTheMessageOfTheDatabaseItCameFrom) {
    const std::string folder1 = (folder.Path() / "1").string();
    const std::string folder2 = (folder.Path() / "2").string();
    const std::string workingCopy = (folder.Path() / "2" / "QX.converting.GDB").string();
    const std::string freeRoom =
        " кончилось место, диск недоступен или файл достиг предельного размера (на диске FAT32 это 4 ГБ).\rОсвободите "
        "место на этом диске и повторите конвертацию.";
    struct Case {
        const char* name;
        // A function, since the run's connections can be asked for their paths only inside a
        // phase.
        std::function<std::string(RunContext&)> database;  // the connection string the error carries
        std::string text;                                   // the engine's text
        std::string expected;                               // the message
    };
    // The first two cases carry the path of one of the run's databases and get the long message,
    // with the engine's text after it. The third names the working copy in its text but carries no
    // path, and the fourth carries a foreign path: both keep the engine's text alone.
    const std::vector<Case> cases = {
        {"new database", [](RunContext& r) { return r.db2.Params().path; }, "write failed",
         "Не удалось записать на диск файл " + workingCopy + " (рабочая копия новой базы данных): на диске с папкой «2» (" +
             folder2 + ")" + freeRoom + "\rФайл " + folder.TargetFile().string() +
             " не изменён: конвертация шла в его рабочей копии.\nwrite failed"},
        {"old database", [](RunContext& r) { return r.db1.Params().path; }, "write failed",
         "Не удалось записать на диск файл " + folder.SourceFile().string() +
             " (база данных Tarvik 1): на диске с папкой «1» (" + folder1 + ")" + freeRoom + "\nwrite failed"},
        {"no database", [](RunContext&) { return std::string(); }, "write failed for " + workingCopy,
         "write failed for " + workingCopy},
        {"another file", [](RunContext&) { return std::string("/elsewhere/other.fdb"); }, "write failed",
         "write failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ToUtf8(Run({[&](RunContext& run) {
            throw Error(ToCp1251(c.text), {engine::io_write_err}, c.database(run));
        }}));
        EXPECT_EQ(message, c.expected);
        EXPECT_EQ(message.find("Исправьте эту запись"), std::string::npos);
    }
}

// A table that cannot be counted costs only its count: a warning in the report and to the window,
// "?" for a table of the new database in the report, and the run goes on.
TEST_F(ConversionRunTest, ACountThatFailsIsAWarningAndTheRunGoesOn) {
    struct Case {
        const char* name;
        const char* targetSql;  // run on the fresh target before the run, or ""
        std::vector<Phase> phases;
        const char* warning;  // UTF-8, the start of each warning
        size_t warnings;
        const char* uncounted;  // the table the report shows "?" for, or ""
    };
    // Two warnings when the table is gone before the run, as the counts before and after both
    // fail; one when a phase drops it, as only the later count fails; one for the unknown name in
    // a phase's own list of source tables.
    const std::vector<Case> cases = {
        {"new database before", "drop table STAGE_TMPL", {[](RunContext&) {}},
         "Не удалось посчитать строки таблицы STAGE_TMPL новой базы для отчёта", 2, "STAGE_TMPL"},
        {"new database after", "",
         {[](RunContext& run) {
             run.sql21.Run("drop table STAGE_TMPL");
             run.tr2.CommitRetaining();
         }},
         "Не удалось посчитать строки таблицы STAGE_TMPL новой базы для отчёта", 1, "STAGE_TMPL"},
        {"old database, for the progress", "",
         {Phase(ToCp1251("Этап"), [](RunContext&) {}, {"users", "no_such_table"})},
         "Не удалось посчитать строки таблицы no_such_table старой базы", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have dropped STAGE_TMPL, so each starts from a fresh target and an
        // empty warning list.
        folder.PutTarget();
        if (*c.targetSql) folder.ExecTarget(c.targetSql);
        reporter.warnings.clear();
        RunSettings settings;
        settings.workingFolder = folder.Path();
        ConversionRun run(reporter, settings, c.phases);

        EXPECT_NO_THROW(run.Execute());

        EXPECT_EQ(reporter.warnings.size(), c.warnings);
        for (const std::string& w : reporter.warnings) EXPECT_TRUE(ToUtf8(w).starts_with(c.warning)) << ToUtf8(w);
        EXPECT_EQ(run.Report().warnings, reporter.warnings);
        if (*c.uncounted) {
            const RunReport::TargetTable& t = run.Report().targetTables.at(c.uncounted);
            // A negative count marks a table that could not be counted; 0 would be a real count.
            EXPECT_TRUE(t.before < 0 || t.after < 0);  // "?", not a number of rows written
        } else {
            EXPECT_EQ(run.Report().sourceRows.count("users"), 1u);  // the other tables are still counted
        }
    }
}

// Compares the addresses of the phase functions and runs none of them. A phase added to the plan
// needs its place in this list too.
TEST(ConversionRunPhases, SourceCleanupComesFirstThenThePlanInItsOrder) {
    using Fn = void (*)(RunContext&);
    const std::vector<Fn> expected = {SourceCleanup,           UsersAndRights,         Classifiers,
                                      CompaniesAndCustomFields, ContactsAndEvents,      DealsAndReferences,
                                      ProductsAndSales,         StagesAndTemplates,     PaymentsRatesAndDocuments,
                                      MaterialsAndMailings,     ClientListsAndLinks,    SettingsCurrenciesAndFinalMark};
    const auto& phases = ConversionPhases();
    ASSERT_EQ(phases.size(), expected.size());
    for (size_t i = 0; i < phases.size(); ++i) {
        // target gives null unless the action holds a plain function pointer, so a lambda in the
        // plan would fail here. The size check above keeps expected[i] in range.
        const Fn* fn = phases[i].action.target<Fn>();
        ASSERT_NE(fn, nullptr) << i;
        EXPECT_EQ(*fn, expected[i]) << i;
    }
}

// The phase has no title, so the report names the step by the phase's number and the last progress
// text. The warning must reach both the report file and the reporter.
TEST_F(ConversionRunTest, AFailedRunWritesItsReportWithTheErrorItsStepAndTheWarnings) {
    RunSettings settings;
    settings.workingFolder = folder.Path();
    ConversionRun run(reporter, settings, {[](RunContext& r) {
                          r.reporter.Warning(ToCp1251("Название сделки обрезано до 50 символов"));
                          r.reporter.ShowProgress("CUSTOMER => COMP");
                          throw Error(ToCp1251("Нет данных для GetRootGrp"));
                      }});
    EXPECT_THROW(run.Execute(), Error);

    ASSERT_TRUE(run.HasReport());
    const RunReport& report = run.Report();
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(ToUtf8(report.errorStep), "Этап 1, CUSTOMER => COMP");
    EXPECT_EQ(report.phases.size(), 1u);
    EXPECT_EQ(report.targetTables.at("GRP").after, report.targetTables.at("GRP").before);  // nothing committed
    // Backs the equality above, which two failed or two empty counts would satisfy as well.
    EXPECT_GT(report.targetTables.at("GRP").after, 0);
    EXPECT_EQ(reporter.warnings.size(), 1u);  // passed on to the window as well

    const std::string text = FileBytes(folder.Path() / "2" / "conversion-report.txt");
    for (const char* expected : {"Результат: ошибка на шаге «Этап 1, CUSTOMER => COMP»", "Нет данных для GetRootGrp",
                                 "Название сделки обрезано до 50 символов", "встроенный движок", "Qx.gdb"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST_F(ConversionRunTest, AReportThatCannotBeWrittenIsAWarningAndTheRunStillSucceeds) {
    // A directory of that name makes opening the report for writing fail, whatever the user's
    // rights.
    std::filesystem::create_directory(folder.Path() / "2" / "conversion-report.txt");  // in the file's way

    EXPECT_EQ(Run(Recording()), "");

    EXPECT_TRUE(phasesReached);
    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_NE(reporter.warnings[0].find("conversion-report.txt"), std::string::npos);
}

// With the target missing the run fails while connecting, before there is a report: HasReport
// stays false and no file is left in folder 2.
TEST_F(ConversionRunTest, ARunThatCannotOpenTheDatabasesWritesNoReport) {
    std::filesystem::remove(folder.TargetFile());
    RunSettings settings;
    settings.workingFolder = folder.Path();
    ConversionRun run(reporter, settings, Recording());
    EXPECT_THROW(run.Execute(), Error);
    EXPECT_FALSE(run.HasReport());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "2" / "conversion-report.txt"));
}

}  // namespace
}  // namespace qx::test
