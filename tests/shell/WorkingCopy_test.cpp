#include "shell/core/WorkingCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "shell/RunFolder.h"
#include "support/TestDatabases.h"
#include "shell/core/ConversionRun.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

class WorkingCopyRun : public ::testing::Test {
protected:
    // The whole conversion on the folder; the text of the error, or "" on success.
    std::string Convert() { return ConversionError(folder.Path(), reporter); }

    std::string TargetMark() { return qx::test::TargetMark(folder.TargetFile()); }

    // A company with a custom field registered smaller than the text it holds.
    void AddOversizedCustomField() {
        folder.ExecSource("alter table customer add FIELDX varchar(100)");
        folder.ExecSource("insert into customfields (fieldname, caption, fieldsize) values ('FIELDX', 'x', 3)");
        folder.ExecSource("insert into customer (idcust, company, fieldx) values (5, 'c', 'abcdef')");
    }

    RunFolder folder;
    SilentReporter reporter;
};

// Checking the target starts a transaction on it, which its header page counts; its rows stay as they were.
TEST_F(WorkingCopyRun, FailureLeavesTheFreshTargetAsItWasAndARerunAfterTheFixSucceeds) {
    AddOversizedCustomField();
    const fs::path folder2 = folder.TargetFile().parent_path();
    const auto freshRows = folder.TargetRows();
    std::set<std::string> expected = FileNames(folder2);
    expected.insert("conversion-report.txt");

    EXPECT_NE(Convert(), "");

    EXPECT_EQ(folder.TargetRows(), freshRows);
    EXPECT_EQ(TargetMark(), "019");
    EXPECT_EQ(FileNames(folder2), expected);  // no working copy left behind
    ASSERT_TRUE(reporter.warnings.empty());
    std::ifstream report(folder2 / "conversion-report.txt");
    const std::string text{std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("Новая база не изменена"), std::string::npos) << text;

    folder.ExecSource("update customer set fieldx = 'abc'");
    EXPECT_EQ(Convert(), "");
    EXPECT_EQ(TargetMark(), "0");
}

TEST_F(WorkingCopyRun, SuccessLeavesTheConvertedTargetAndTheFreshOneBesideIt) {
    const fs::path folder2 = folder.TargetFile().parent_path();
    const auto freshRows = folder.TargetRows();
    std::set<std::string> expected = FileNames(folder2);
    expected.insert("QX.fresh.GDB");
    expected.insert("conversion-report.txt");

    ASSERT_EQ(Convert(), "");

    EXPECT_EQ(FileNames(folder2), expected);
    fs::copy_file(folder2 / "QX.fresh.GDB", folder2 / "check.GDB");
    EXPECT_EQ(folder.RowsOf(folder2 / "check.GDB"), freshRows);
    EXPECT_EQ(TargetMark(), "0");
    {
        Connection db(TargetParams(folder.TargetFile()));
        db.Open();
        EXPECT_TRUE(db.ForcedWrites());  // the fresh target's write mode is back
    }

    // The converted target is refused as before; the fresh one is still there to start over.
    const std::string again = Convert();
    EXPECT_NE(again.find("Обнаружена версия 2.0"), std::string::npos) << again;
}

TEST_F(WorkingCopyRun, AStaleCopyOfAKilledRunIsReplaced) {
    const fs::path stale = folder.TargetFile().parent_path() / "QX.converting.GDB";
    std::ofstream(stale) << "half-written";

    ASSERT_EQ(Convert(), "");

    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(TargetMark(), "0");
}

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// When the converted copy cannot take the target's name, it is kept under a name of its own that the
// next run does not replace, and the message says which file holds it and what to do.
TEST(WorkingCopySwap, ATargetThatCannotBeReplacedKeepsTheConvertedDatabaseUnderItsOwnName) {
    TempDir dir;
    const fs::path target = dir.Path() / "QX.GDB";
    std::ofstream(target) << "fresh";
    WorkingCopy copy(target);
    copy.Make();
    std::ofstream(copy.Copy(), std::ios::trunc) << "converted";
    // Nothing can link, copy or replace what the target's name holds now.
    fs::remove(target);
    fs::create_directory(target);
    std::ofstream(target / "held") << "x";

    try {
        copy.PutInPlace();
        FAIL() << "put in place over a folder";
    } catch (const Error& e) {
        const std::string text = ToUtf8(e.what());
        EXPECT_NE(text.find("сконвертированная база сохранена в файле " + (dir.Path() / "QX.converted.GDB").string()),
                  std::string::npos) << text;
        EXPECT_NE(text.find("вручную"), std::string::npos) << text;
    }
    EXPECT_EQ(copy.KeptConverted(), dir.Path() / "QX.converted.GDB");
    copy.Discard();
    EXPECT_EQ(Contents(dir.Path() / "QX.converted.GDB"), "converted");
    EXPECT_TRUE(fs::exists(target / "held"));
    EXPECT_FALSE(fs::exists(copy.Copy()));
}

// Makes a file immutable for as long as it lives, where the system lets us (root, a file system with the
// attribute); then not even root can replace it.
class Immutable {
public:
    explicit Immutable(fs::path file) : file_(std::move(file)) { set_ = Chattr("+i"); }
    ~Immutable() {
        if (set_) Chattr("-i");
    }
    bool IsSet() const { return set_; }

private:
    bool Chattr(const char* flag) const {
        const std::string command = std::string("chattr ") + flag + " '" + file_.string() + "' 2>/dev/null";
        return std::system(command.c_str()) == 0;
    }
    fs::path file_;
    bool set_ = false;
};

// When the converted copy cannot take the target's name at the end of a whole run, the run fails with
// the working copy's message, the target stays fresh, the converted database is kept under a name of
// its own, and the report says which file holds it and how to finish by hand.
TEST_F(WorkingCopyRun, ASwapThatCannotHappenKeepsTheConversionAndTheReportSaysWhere) {
    struct Case {
        const char* name;
        const char* failedAt;  // UTF-8, the file the message starts with
        bool needsImmutable;
    };
    const Case cases[] = {
        {"the fresh copy's name is taken by a folder", "Не удалось сохранить исходную базу {fresh}.", false},
        // An unchangeable target cannot even be checked for other programs: that check fails first.
        {"the target cannot be replaced", "Не удалось проверить, что файл {target} не открыт другими программами.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;  // one for each case
        const fs::path folder2 = folder.TargetFile().parent_path();
        const fs::path fresh = folder2 / "QX.fresh.GDB", converted = folder2 / "QX.converted.GDB";
        const auto freshRows = folder.TargetRows();
        std::unique_ptr<Immutable> immutable;
        std::vector<Phase> phases = ConversionPhases();
        phases.push_back([&](RunContext&) {  // the last phase: just before the swap
            if (c.needsImmutable) {
                immutable = std::make_unique<Immutable>(folder.TargetFile());
            } else {
                fs::create_directory(fresh);
                std::ofstream(fresh / "held") << "x";
            }
        });
        RunSettings settings;
        settings.workingFolder = folder.Path();
        ConversionRun run(reporter, settings, phases);
        std::string message;
        try {
            run.Execute();
        } catch (const Error& e) {
            message = ToUtf8(e.what());
        }
        const bool skipped = c.needsImmutable && !immutable->IsSet();
        immutable.reset();
        if (skipped) {
            std::cerr << "[ SKIPPED ] " << c.name << ": no immutable files here (needs root and chattr)\n";
            continue;
        }

        std::string failedAt = c.failedAt;
        for (const auto& [tag, file] : {std::pair<std::string, fs::path>{"{fresh}", fresh}, {"{target}", folder.TargetFile()}})
            if (const size_t at = failedAt.find(tag); at != std::string::npos) failedAt.replace(at, tag.size(), file.string());
        EXPECT_TRUE(message.starts_with(failedAt)) << message;
        EXPECT_NE(message.find("Файл " + folder.TargetFile().string() +
                               " остался свежей базой данных Tarvik 2.0, а сконвертированная база сохранена в файле " +
                               converted.string()),
                  std::string::npos)
            << message;
        EXPECT_EQ(folder.TargetRows(), freshRows);
        EXPECT_EQ(qx::test::TargetMark(folder.TargetFile()), "019");
        ASSERT_TRUE(fs::exists(converted));
        fs::copy_file(converted, folder2 / "check.GDB");
        EXPECT_EQ(qx::test::TargetMark(folder2 / "check.GDB"), "0");
        EXPECT_FALSE(fs::exists(folder2 / "QX.converting.GDB"));

        EXPECT_FALSE(run.Report().succeeded);
        EXPECT_EQ(run.Report().keptConverted, converted.string());
        std::ifstream file(folder2 / "conversion-report.txt");
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        for (const std::string& expected :
             {std::string("Результат: ошибка на шаге «Замена новой базы рабочей копией»"),
              "Сконвертированная база сохранена в файле " + converted.string() + ", а файл " +
                  folder.TargetFile().string() + " остался свежей базой.",
              "замените его файлом " + converted.string() + " вручную."})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        EXPECT_EQ(text.find("копия удалена"), std::string::npos) << text;
    }
}

TEST(WorkingCopyRoom, RefusesWithTheFolderAndBothFiguresWhenTheDiskIsTooFull) {
    EXPECT_NO_THROW(CheckFolderRoom("/data/2", 10 << 20, 10 << 20));
    try {
        CheckFolderRoom("/data/2", 300 << 20, 20 << 20);
        FAIL() << "no refusal";
    } catch (const Error& e) {
        EXPECT_EQ(ToUtf8(e.what()),
                  "В папке /data/2 недостаточно места для конвертации: нужно 300 МБ, свободно 20 МБ.\r"
                  "Освободите место на диске и повторите конвертацию.");
    }
}

}  // namespace
}  // namespace qx::test
