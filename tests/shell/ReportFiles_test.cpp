// The record of a conversion is kept: a trial and a run refused at its checks write reports of their
// own, and a conversion's report never replaces an earlier one without keeping it under its time.
#include "shell/core/ReportFiles.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

std::string RunOn(const RunFolder& folder, RunKind kind) {
    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    ConversionRun run(reporter, settings, ConversionPhases(), kind);
    try {
        run.Execute();
    } catch (const Error& e) {
        return ToUtf8(e.what());
    }
    return "";
}

// The files whose names match, in folder "2".
std::set<std::string> Matching(const RunFolder& folder, const std::string& pattern) {
    std::set<std::string> names;
    for (const std::string& name : FileNames(folder.Path() / "2"))
        if (std::regex_match(name, std::regex(pattern))) names.insert(name);
    return names;
}

TEST(ReportFiles, ASuccessfulConversionsReportSurvivesARefusedRerunAndATrialByteForByte) {
    RunFolder folder;
    // A deal name cut to its column: a conversion with a warning.
    folder.ExecSource("insert into customer (idcust, company) values (5, 'c')");
    folder.ExecSource(fmt::format("insert into sdelka (idsdelka, idcust, idsdelkatype, name) values (1, 5, 1, '{}')",
                                  std::string(80, 'n')));
    const fs::path folder2 = folder.Path() / "2";
    ASSERT_EQ(RunOn(folder, RunKind::Conversion), "");
    const std::string converted = FileBytes(folder2 / "conversion-report.txt");
    ASSERT_NE(converted.find("Результат: успешно"), std::string::npos);
    ASSERT_NE(converted.find("обрезано до 50 символов"), std::string::npos);

    // The target is converted now: both are refused at the checks, before they change anything.
    EXPECT_NE(RunOn(folder, RunKind::Conversion).find("Обнаружена версия 2.0"), std::string::npos);
    EXPECT_NE(RunOn(folder, RunKind::Trial).find("Обнаружена версия 2.0"), std::string::npos);

    EXPECT_EQ(FileBytes(folder2 / "conversion-report.txt"), converted);
    const std::string refused = FileBytes(folder2 / "conversion-refused-report.txt");
    EXPECT_NE(refused.find("Обнаружена версия 2.0"), std::string::npos) << refused;
    const std::string trial = FileBytes(folder2 / "conversion-trial-report.txt");
    EXPECT_NE(trial.find("Отчёт о пробной конвертации"), std::string::npos) << trial;
    EXPECT_EQ(Matching(folder, "conversion-report-.*"), std::set<std::string>{});

    // A run refused before copying counts nothing, and says so rather than show "?".
    EXPECT_NE(refused.find("Строки таблиц новой базы не считались: конвертация остановилась до копирования."),
              std::string::npos)
        << refused;
    EXPECT_FALSE(std::regex_search(refused, std::regex("\n  [A-Z_]+ +\\?"))) << refused;

    // Converted again from a fresh target: the earlier report is kept under its time.
    folder.PutTarget();
    ASSERT_EQ(RunOn(folder, RunKind::Conversion), "");
    const std::set<std::string> kept =
        Matching(folder, "conversion-report-[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\\.txt");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(FileBytes(folder2 / *kept.begin()), converted);
    EXPECT_NE(FileBytes(folder2 / "conversion-report.txt").find("Результат: успешно"), std::string::npos);
}

TEST(ReportFiles, AnEarlierReportIsKeptUnderANameOfItsOwnEachTime) {
    TempDir dir;
    const fs::path file = ReportFileFor(dir.Path(), ReportKind::Conversion);
    EXPECT_EQ(KeepEarlierReport(file), "");  // nothing there yet
    for (const char* text : {"first", "second"}) {
        { std::ofstream(file) << text; }
        EXPECT_EQ(KeepEarlierReport(file), "");
        EXPECT_FALSE(fs::exists(file));
    }
    std::set<std::string> contents;
    for (const std::string& name : FileNames(dir.Path())) contents.insert(FileBytes(dir.Path() / name));
    EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));  // the same second: a name of its own
}

}  // namespace
}  // namespace qx::test
