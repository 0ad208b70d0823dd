// What the operators' Windows desktops add to a run: another program attached to the target, and a
// folder whose name is not ASCII, through the client library loaded by name.
#include <gtest/gtest.h>

#include <filesystem>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "plan/ConversionPhases.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"
#include "platform/System.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

TEST(WindowsRun, RefusesATargetWithASecondAttachmentAndChangesNothing) {
    RunFolder folder;
    const auto sourceBefore = folder.SourceRows();
    const auto targetBefore = folder.TargetRows();
    {
        Connection other(TargetParams(folder.TargetFile()));
        other.Open();
        SilentReporter reporter;
        EXPECT_EQ(ConversionError(folder.Path(), reporter, ConversionPhases()),
                  "Обнаружены подключения к базе Tarvik 2.\rКонвертация возможна только при полном отключении от "
                  "базы данных.");
    }
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
    EXPECT_EQ(folder.TargetRows(), targetBefore);
    EXPECT_FALSE(fs::exists(folder.TargetFile().parent_path() / "QX.converting.GDB"));
}

TEST(WindowsRun, ConvertsInAFolderWithACyrillicName) {
    RunFolder folder;
    const fs::path cyrillic = folder.Path() / os::PathFromUtf8("Базы клиента");
    fs::create_directories(cyrillic);
    fs::rename(folder.Path() / "1", cyrillic / "1");
    fs::rename(folder.Path() / "2", cyrillic / "2");
    SilentReporter reporter;
    EXPECT_EQ(ConversionError(cyrillic, reporter, ConversionPhases()), "");
    EXPECT_NE(folder.RowsOf(cyrillic / "2" / "QX.GDB"), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(cyrillic / "2" / "QX.fresh.GDB"));
}

}  // namespace
}  // namespace qx::test
