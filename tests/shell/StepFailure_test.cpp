// An engine failure that is no fault of a row's values is never told as a record to fix: the run says
// at which step it stopped, on which file, and what to send to support; a trial ends there too.
#include "shell/core/StepFailure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"

namespace qx::test {
namespace {

TEST(StepFailure, AFailureThatIsNoRowsFaultSaysWhereTheRunStopped) {
    for (const RunKind kind : {RunKind::Conversion, RunKind::Trial}) {
        SCOPED_TRACE(kind == RunKind::Trial ? "trial" : "conversion");
        RunFolder folder;
        folder.ExecSource("insert into orders (idorder, idorderstatus) values (3, 1)");
        // The old database's trigger fails the clean-up's updates for a reason of its own.
        folder.ExecSource("create trigger QX_FAILS for ORDERS before update as declare x integer; begin "
                          "execute statement 'select 1 from NO_SUCH_TABLE' into x; end");
        const auto targetBefore = folder.TargetRows();
        SilentReporter reporter;
        RunSettings settings;
        settings.workingFolder = folder.Path();
        ConversionRun run(reporter, settings, ConversionPhases(), kind);
        const std::string error = ErrorOf(run);

        const std::filesystem::path folder2 = folder.TargetFile().parent_path();
        const std::string report =
            (folder2 / (kind == RunKind::Trial ? "conversion-trial-report.txt" : "conversion-report.txt")).string();
        const std::string ours = error.substr(0, error.find('\n'));
        EXPECT_TRUE(ours.starts_with("Конвертация остановилась на шаге «")) << error;
        EXPECT_NE(ours.find("» из-за ошибки при работе с файлом " + folder.SourceFile().string() +
                            " (база данных Tarvik 1); её причина не в значениях записей.\rПришлите в поддержку этот "
                            "текст целиком и отчёт " + report + "."),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("NO_SUCH_TABLE"), std::string::npos) << error;
        EXPECT_EQ(run.Report().refused.total, 0);
        EXPECT_EQ(folder.TargetRows(), targetBefore);
    }
}

}  // namespace
}  // namespace qx::test
