// A trial run converts in the working copy and removes it: both databases stay as they were, and the
// report, marked as a trial, says whether the conversion would succeed and with what warnings.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture for each test, so each starts from its own RunFolder. Within one test
// the folder outlives a run: a test can call Run for a trial and again for a conversion, and the
// second call meets whatever the first left on disk.
class TrialRunTest : public ::testing::Test {
protected:
    // The run on the folder; the text of its error (UTF-8), or "" when it succeeds.
    std::string Run(RunKind kind) {
        // Only the working folder is set; every other setting keeps its default.
        RunSettings settings;
        settings.workingFolder = folder.Path();
        // The run object and its phase list are made anew on each call, so a conversion that
        // follows a trial inherits nothing from it but the files and the shared reporter.
        ConversionRun run(reporter, settings, ConversionPhases(), kind);
        std::string error;
        try {
            run.Execute();
        } catch (const Error& e) {
            // Only Error becomes a returned text. Any other exception leaves Run, fails the test
            // and leaves the report field as it was. The conversion to UTF-8 lets the text be
            // searched for the literals in the tests.
            error = ToUtf8(e.what());
        }
        // Read after the catch, so that a failed run leaves its report here too.
        report = run.Report();
        return error;
    }

    RunFolder folder;
    SilentReporter reporter;
    // The report of the latest Run. The next call overwrites it, so check it before running again.
    RunReport report;
};

// Takes the rows of both databases and the file names before the trial and compares them after it,
// then runs the conversion on the same folder: that it succeeds proves that the trial left a
// usable target.
TEST_F(TrialRunTest, ConvertsInTheWorkingCopyThenRemovesItAndBothDatabasesStayAsTheyWere) {
    // A deal name too long for the new column: the trial reports the cut as the conversion would.
    folder.ExecSource("insert into customer (idcust, company) values (5, 'c')");
    // Needs the company 5 inserted above. The 80 characters meet a limit of 50, which gives a
    // warning and not a failure.
    folder.ExecSource(fmt::format("insert into sdelka (idsdelka, idcust, idsdelkatype, name) values (1, 5, 1, '{}')",
                                  std::string(80, 'n')));
    const fs::path folder2 = folder.TargetFile().parent_path();
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    // The names before the trial plus the report are the exact set expected after it, so both a
    // leftover file and a missing report fail the comparison.
    std::set<std::string> names = FileNames(folder2);
    names.insert("conversion-trial-report.txt");

    EXPECT_EQ(Run(RunKind::Trial), "");

    EXPECT_TRUE(report.trial);
    EXPECT_TRUE(report.succeeded);
    // An ASSERT, because the next line reads the first warning. Exactly one also means that the
    // rest of the folder's data converts without a warning.
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(ToUtf8(report.warnings[0]).find("обрезано до 50 символов (было 80)"), std::string::npos);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
    // The mark reads 019 as long as the target is fresh and 0 once the conversion below has
    // replaced it.
    EXPECT_EQ(TargetMark(folder.TargetFile()), "019");
    EXPECT_EQ(FileNames(folder2), names);  // no QX.fresh.GDB, no working copy
    const std::string text = FileBytes(folder2 / "conversion-trial-report.txt");
    for (const char* expected : {"Отчёт о пробной конвертации", "Пробный запуск (--check)",
                                 "Результат: конвертация пройдёт успешно", "обрезано до 50 символов"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The target is still the fresh one: the conversion itself takes it.
    EXPECT_EQ(Run(RunKind::Conversion), "");
    // The report now belongs to the conversion, no longer to the trial.
    EXPECT_FALSE(report.trial);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "0");
    // Only a conversion leaves this file; the comparison of names above shows that the trial did
    // not.
    EXPECT_TRUE(fs::exists(folder2 / "QX.fresh.GDB"));
}

TEST_F(TrialRunTest, ATrialThatWouldFailSaysWhyAndChangesNothingEither) {
    // Widened to 300 so that the old database can hold the 260 characters inserted next.
    folder.ExecSource("alter table itempath alter path type varchar(300)");
    // 260 characters against a limit of 250. Unlike the long deal name in the test above, a path
    // that is too long is refused, not cut, so the trial fails.
    folder.ExecSource(fmt::format("insert into itempath (idpath, iditem, path) values (8, 1, '{}')", std::string(260, 'f')));
    const fs::path folder2 = folder.TargetFile().parent_path();
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    std::set<std::string> names = FileNames(folder2);
    names.insert("conversion-trial-report.txt");

    const std::string error = Run(RunKind::Trial);

    // The message names the column of the new table, although the row was put into itempath.
    EXPECT_NE(error.find("колонка MAT_FILE_NAME таблицы MAT_FILE: длина текста 260 символов, а колонка вмещает 250 символов"),
              std::string::npos)
        << error;
    EXPECT_TRUE(report.trial);
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "019");
    // A failed trial must remove its working copy as well and still write its report.
    EXPECT_EQ(FileNames(folder2), names);
    const std::string text = FileBytes(folder2 / "conversion-trial-report.txt");
    for (const char* expected : {"Отчёт о пробной конвертации", "Результат: конвертация не пройдёт", "MAT_FILE_NAME"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// A trial names every row the new database would refuse, in the report and, the first ones, in its
// message; the conversion itself still stops at the first of them.
TEST_F(TrialRunTest, ATrialNamesEveryRefusedRowAndAConversionStopsAtTheFirst) {
    // Three tables get one oversized row each, after their old columns are widened to hold it: 60
    // characters against 50, 100 against 80 and 260 against 250.
    folder.ExecSource("alter table persp alter persp type varchar(80)");
    folder.ExecSource(fmt::format("insert into persp (idpersp, persp) values (4, '{}')", std::string(60, 'p')));
    folder.ExecSource("alter table contacts alter contact_name type varchar(120)");
    folder.ExecSource("insert into customer (idcust, company) values (5, 'c')");
    folder.ExecSource(fmt::format("insert into contacts (idcontacts, idcust, contact_name) values (7, 5, '{}')",
                                  std::string(100, 'k')));
    folder.ExecSource("alter table itempath alter path type varchar(300)");
    folder.ExecSource(fmt::format("insert into itempath (idpath, iditem, path) values (8, 1, '{}')", std::string(260, 'f')));
    // The order counts. The report numbers the rows in this order, and the first entry is also the
    // one at which the conversion stops.
    const std::vector<std::string> located = {
        "Persp: запись IdPersp = 4 таблицы Persp, колонка PERSP_NAME таблицы Persp: длина текста 60 символов, а "
        "колонка вмещает 50 символов",
        "CONTACTS => CONT: запись IDCONTACTS = 7 таблицы CONTACTS, колонка CONT_NAME таблицы CONT: длина текста 100 "
        "символов, а колонка вмещает 80 символов",
        "ITEMPATH => MAT_FILE: запись IDPATH = 8 таблицы ITEMPATH, колонка MAT_FILE_NAME таблицы MAT_FILE: длина "
        "текста 260 символов, а колонка вмещает 250 символов",
    };
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();

    const std::string error = Run(RunKind::Trial);

    const fs::path reportFile = folder.Path() / "2" / "conversion-trial-report.txt";
    // The beginning and the end of the message are fixed here and below; the loop then looks for
    // the rows listed between them.
    EXPECT_TRUE(error.starts_with(
        "Пробный запуск: конвертация не пройдёт. Строк старой базы, которые новая база не примет: 3."))
        << error;
    EXPECT_TRUE(error.ends_with("Все они перечислены в отчёте " + reportFile.string() +
                                ". Исправьте эти записи в базе данных Tarvik 1 и повторите пробный запуск."))
        << error;
    EXPECT_EQ(report.refused.total, 3);
    const std::string text = FileBytes(reportFile);
    EXPECT_NE(text.find("Строки, которые новая база не примет: 3"), std::string::npos) << text;
    for (size_t i = 0; i < located.size(); ++i) {
        // The message puts each row on a line of its own after two spaces, while the report
        // numbers them from 1: located[0] appears there as "1. Persp: ...".
        EXPECT_NE(error.find("\r  " + located[i]), std::string::npos) << located[i];
        EXPECT_NE(text.find(std::to_string(i + 1) + ". " + located[i]), std::string::npos) << located[i] << "\n" << text;
    }
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);

    // The three rows are still in place, and the target is still fresh after the trial, so the
    // conversion gets as far as copying.
    const std::string stopped = Run(RunKind::Conversion);

    // As the message must end with the first row and the advice, no other refused row can follow
    // it.
    EXPECT_TRUE(stopped.ends_with("\nОшибка при копировании " + located[0] +
                                  ".\rИсправьте эту запись в базе данных Tarvik 1 и повторите конвертацию со свежей "
                                  "базой данных Tarvik 2."))
        << stopped;
    // The count of refused rows belongs to a trial: a conversion that stops at one leaves it at 0.
    EXPECT_EQ(report.refused.total, 0);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "019");
}

}  // namespace
}  // namespace qx::test
