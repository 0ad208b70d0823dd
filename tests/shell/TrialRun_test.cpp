// A trial run converts in the working copy and removes it: both databases stay as they were, and the
// report, marked as a trial, says whether the conversion would succeed and with what warnings.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

class TrialRunTest : public ::testing::Test {
protected:
    // The run on the folder; the text of its error (UTF-8), or "" when it succeeds.
    std::string Run(RunKind kind) {
        RunSettings settings;
        settings.workingFolder = folder.Path();
        ConversionRun run(reporter, settings, ConversionPhases(), kind);
        std::string error;
        try {
            run.Execute();
        } catch (const Error& e) {
            error = ToUtf8(e.what());
        }
        report = run.Report();
        return error;
    }

    RunFolder folder;
    SilentReporter reporter;
    RunReport report;
};

TEST_F(TrialRunTest, ConvertsInTheWorkingCopyThenRemovesItAndBothDatabasesStayAsTheyWere) {
    // A deal name too long for the new column: the trial reports the cut as the conversion would.
    folder.ExecSource("insert into customer (idcust, company) values (5, 'c')");
    folder.ExecSource(fmt::format("insert into sdelka (idsdelka, idcust, idsdelkatype, name) values (1, 5, 1, '{}')",
                                  std::string(80, 'n')));
    const fs::path folder2 = folder.TargetFile().parent_path();
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    std::set<std::string> names = FileNames(folder2);
    names.insert("conversion-report.txt");

    EXPECT_EQ(Run(RunKind::Trial), "");

    EXPECT_TRUE(report.trial);
    EXPECT_TRUE(report.succeeded);
    ASSERT_EQ(report.warnings.size(), 1u);
    EXPECT_NE(ToUtf8(report.warnings[0]).find("обрезано до 50 символов (было 80)"), std::string::npos);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "019");
    EXPECT_EQ(FileNames(folder2), names);  // no QX.fresh.GDB, no working copy
    const std::string text = FileBytes(folder2 / "conversion-report.txt");
    for (const char* expected : {"Отчёт о пробной конвертации", "Пробный запуск (--check)",
                                 "Результат: конвертация пройдёт успешно", "обрезано до 50 символов"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    // The target is still the fresh one: the conversion itself takes it.
    EXPECT_EQ(Run(RunKind::Conversion), "");
    EXPECT_FALSE(report.trial);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "0");
    EXPECT_TRUE(fs::exists(folder2 / "QX.fresh.GDB"));
}

TEST_F(TrialRunTest, ATrialThatWouldFailSaysWhyAndChangesNothingEither) {
    folder.ExecSource("alter table itempath alter path type varchar(300)");
    folder.ExecSource(fmt::format("insert into itempath (idpath, iditem, path) values (8, 1, '{}')", std::string(260, 'f')));
    const fs::path folder2 = folder.TargetFile().parent_path();
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    std::set<std::string> names = FileNames(folder2);
    names.insert("conversion-report.txt");

    const std::string error = Run(RunKind::Trial);

    EXPECT_NE(error.find("колонка MAT_FILE_NAME таблицы MAT_FILE: длина текста 260 символов, а колонка вмещает 250 символов"),
              std::string::npos)
        << error;
    EXPECT_TRUE(report.trial);
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "019");
    EXPECT_EQ(FileNames(folder2), names);
    const std::string text = FileBytes(folder2 / "conversion-report.txt");
    for (const char* expected : {"Отчёт о пробной конвертации", "Результат: ошибка на шаге", "MAT_FILE_NAME"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

}  // namespace
}  // namespace qx::test
