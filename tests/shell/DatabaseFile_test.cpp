/*
 * Checks how a database file is looked up by name in a folder when the letter case on disk may
 * differ, using throwaway folders.
 */
#include "shell/core/DatabaseFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "db/Error.h"
#include "support/TestDatabases.h"

namespace qx {
namespace {

// One byte is enough, since the lookup is tested on names and not on contents.
void Touch(const std::filesystem::path& file) { std::ofstream(file) << "x"; }

TEST(FindDatabaseFile, PrefersTheExactNameAndFindsOtherLetterCases) {
    test::TempDir dir;
    Touch(dir.Path() / "qx.gdb");
    EXPECT_EQ(FindDatabaseFile(dir.Path(), "Qx.gdb"), dir.Path() / "qx.gdb");
    EXPECT_TRUE(FindDatabaseFile(dir.Path(), "Qx.gdb").is_absolute());

    // The other spelling stays in place, so the exact name has to win over it.
    Touch(dir.Path() / "Qx.gdb");
    EXPECT_EQ(FindDatabaseFile(dir.Path(), "Qx.gdb"), dir.Path() / "Qx.gdb");
}

TEST(FindDatabaseFile, MissingFileNamesThePath) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "qx.gdb.d");  // a folder is no database
    try {
        FindDatabaseFile(dir.Path(), "QX.GDB");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find((dir.Path() / "QX.GDB").string()), std::string::npos) << e.what();
    }
    EXPECT_THROW(FindDatabaseFile(dir.Path() / "absent", "QX.GDB"), Error);
}

TEST(FindDatabaseFile, TwoFilesDifferingOnlyInCaseAreRefused) {
    test::TempDir dir;
    // Neither name matches "Qx.gdb" exactly, so there is no ground to prefer one. This needs a
    // case-sensitive file system; elsewhere both calls would write the same file.
    Touch(dir.Path() / "qx.gdb");
    Touch(dir.Path() / "QX.GDB");
    EXPECT_THROW(FindDatabaseFile(dir.Path(), "Qx.gdb"), Error);
}

}  // namespace
}  // namespace qx
