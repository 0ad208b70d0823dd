// One run per folder: a second run, a conversion or a trial, is refused before it touches anything
// while the console runner converts there, and the first goes on to its end.
#include "shell/core/FolderClaim.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunReporter.h"
#include "shell/ChildProcess.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

TEST(FolderClaim, ASecondRunOnTheSameFolderIsRefusedBeforeItTouchesAnything) {
    RunFolder folder;
    fs::remove(folder.SourceFile());
    MakeSourceDatabase(folder.SourceFile());
    FillSampleSource(SourceParams(folder.SourceFile()), SampleOptions{3, 1});
    const fs::path folder2 = folder.TargetFile().parent_path();
    std::vector<std::string> refusals;
    std::set<std::string> namesMeanwhile, namesAfterRefusals;

    ChildOptions options;
    options.onLine = [&](pid_t pid, size_t, const std::string& line) {
        if (line != "Оптимизация пользователей.") return;
        // The first run holds still in the middle, with its working copy made.
        kill(pid, SIGSTOP);
        namesMeanwhile = FileNames(folder2);
        for (const RunKind kind : {RunKind::Conversion, RunKind::Trial}) {
            SilentReporter reporter;
            RunSettings settings;
            settings.workingFolder = folder.Path();
            ConversionRun second(reporter, settings, ConversionPhases(), kind);
            refusals.push_back(ErrorOf(second));
            EXPECT_FALSE(second.HasReport());
        }
        namesAfterRefusals = FileNames(folder2);
        kill(pid, SIGCONT);
    };
    const ChildOutcome first = RunChild({QX_CLI_PATH, folder.Path().string()}, options);

    const std::string refused = "В папке " + folder2.string() +
                                " уже идёт другая конвертация или пробный запуск.\rДождитесь, когда она "
                                "закончится, и повторите запуск.";
    EXPECT_EQ(refusals, (std::vector<std::string>{refused, refused}));
    EXPECT_TRUE(namesMeanwhile.count("QX.converting.GDB"));
    EXPECT_EQ(namesAfterRefusals, namesMeanwhile);
    EXPECT_EQ(first.exitCode, 0) << first.Joined();
    EXPECT_EQ(TargetMark(folder.TargetFile()), "0");
    // The claim goes with the run: the file that held it is gone.
    EXPECT_FALSE(FileNames(folder2).count("QX.converting.lock"));
}

// One claim at a time, within one process too; the next one once the first is let go. (The system lets
// a killed run's claim go: FaultRun's next runs after SIGKILL convert.)
TEST(FolderClaim, IsLetGoWithItsHolder) {
    RunFolder folder;
    {
        FolderClaim claim(folder.TargetFile());
        EXPECT_THROW(FolderClaim{folder.TargetFile()}, Error);
    }
    EXPECT_NO_THROW(FolderClaim{folder.TargetFile()});
}

}  // namespace
}  // namespace qx::test
