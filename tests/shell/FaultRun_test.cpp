// The console runner as a child process, ended at several points: the old database never changes.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "shell/ChildProcess.h"
#include "shell/RunFolder.h"
#include "shell/core/SourceGenerators.h"
#include "support/EveryRow.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

using Outcome = ChildOutcome;

class FaultRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        // A Cyrillic folder name: the operator's folders are named in Russian.
        folder_ = new fs::path(dir_->Path() / "конвертация");
        const Outcome made = RunChild({QX_MAKE_DEMO_PATH, folder_->string(), "--scale", "2"});
        ASSERT_EQ(made.exitCode, 0) << made.Last();
        fs::copy_file(Target(), dir_->Path() / "fresh.fdb");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }

    static fs::path Source() { return *folder_ / "1" / "Qx.gdb"; }
    static fs::path Target() { return *folder_ / "2" / "QX.GDB"; }
    static void FreshTarget() {
        fs::copy_file(dir_->Path() / "fresh.fdb", Target(), fs::copy_options::overwrite_existing);
    }

    static std::vector<std::string> SourceRows() {
        Connection db(SourceParams(Source()));
        db.Open();
        Transaction tr(db);
        tr.Start();
        auto rows = EveryRow(db, tr);
        tr.Commit();
        return rows;
    }
    // Runs the console runner; `onLine(pid, lines)` may end it after any line of its stderr.
    static Outcome Convert(const std::function<void(pid_t, size_t)>& onLine = {}) {
        ChildOptions options;
        if (onLine) options.onLine = [&](pid_t pid, size_t lines, const std::string&) { onLine(pid, lines); };
        return RunChild({QX_CLI_PATH, folder_->string()}, options);
    }

    static TempDir* dir_;
    static fs::path* folder_;
};

TempDir* FaultRunTest::dir_ = nullptr;
fs::path* FaultRunTest::folder_ = nullptr;

TEST_F(FaultRunTest, KilledOrStoppedAnywhereTheOldDatabaseKeepsEveryRow) {
    // A generator left below its table's keys, as old databases have them; the run copes.
    {
        Connection db(SourceParams(Source()));
        db.Open();
        Transaction tr(db);
        tr.Start();
        Statement st(db, tr);
        st.Run("set generator idusers to 0");
        st.Close();
        tr.Commit();
    }
    ASSERT_GT(std::stoi(FirstValue(SourceParams(Source()), "select max(iduser) from users")), 1);
    const auto before = SourceRows();

    const Outcome full = Convert();
    ASSERT_EQ(full.exitCode, 0) << full.Last();
    EXPECT_EQ(FirstValue(TargetParams(Target()), "select main_value from main where main_name = 'MinorVersion'"), "0");
    EXPECT_EQ(SourceRows(), before);
    const size_t progressLines = full.lines.size();
    ASSERT_GT(progressLines, 20u);

    // SIGKILL at three points spread over the run, then the next run's word on the target.
    for (size_t point : {progressLines / 4, progressLines / 2, progressLines * 3 / 4}) {
        SCOPED_TRACE(point);
        FreshTarget();
        const Outcome killed = Convert([point](pid_t pid, size_t lines) {
            if (lines == point) kill(pid, SIGKILL);
        });
        EXPECT_EQ(killed.exitCode, 128 + SIGKILL);
        EXPECT_EQ(SourceRows(), before);
        EXPECT_EQ(FirstValue(SourceParams(Source()), "select ver from ver"), "9");

        // The run wrote into its working copy: the target is still fresh and the next run converts it,
        // replacing the copy the killed run left.
        EXPECT_EQ(FirstValue(TargetParams(Target()), "select main_value from main where main_name = 'MinorVersion'"),
                  "019");
        const Outcome next = Convert();
        EXPECT_EQ(next.exitCode, 0) << next.Last();
        EXPECT_FALSE(fs::exists(Target().parent_path() / "QX.converting.GDB"));
        EXPECT_EQ(SourceRows(), before);
    }

    // SIGTERM and SIGINT stop the run with the program's own message and the shell's exit code.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        FreshTarget();
        // A killed run could not put back what it drew; a stopped one does.
        const auto generatorsBefore = GeneratorValues(SourceParams(Source()));
        const Outcome stopped = Convert([&](pid_t pid, size_t lines) {
            if (lines == progressLines / 2) kill(pid, signal);
        });
        EXPECT_EQ(stopped.exitCode, 128 + signal);
        ASSERT_GE(stopped.lines.size(), 2u);
        const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
        EXPECT_EQ(stopped.lines[stopped.lines.size() - 2], "Конвертация прервана сигналом " + name + ".");
        EXPECT_EQ(stopped.Last(), "База данных Tarvik 1 осталась без изменений.");
        EXPECT_EQ(SourceRows(), before);
        EXPECT_EQ(GeneratorValues(SourceParams(Source())), generatorsBefore);
        EXPECT_EQ(FirstValue(TargetParams(Target()), "select main_value from main where main_name = 'MinorVersion'"),
                  "019");
        EXPECT_FALSE(fs::exists(Target().parent_path() / "QX.converting.GDB"));
        EXPECT_EQ(FirstValue(SourceParams(Source()), "select ver from ver"), "9");
    }
}

}  // namespace
}  // namespace qx::test
