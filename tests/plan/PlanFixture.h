#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "run/RunContext.h"
#include "db/Variant.h"
#include "support/TestDatabases.h"

namespace qx::test {

// A fresh old-edition source and a fresh new-edition target, both open in a RunContext with their
// transactions started, as the run has them when the first phase begins.
// SQL passed to the helpers goes to the database byte for byte: wrap Russian text in ToCp1251.
// The helpers use statements of their own, so they never disturb the run's statements.
class PlanFixture : public ::testing::Test {
protected:
    PlanFixture();
    ~PlanFixture() override;

    void ExecSource(std::string_view sql);
    void ExecTarget(std::string_view sql);

    int64_t CountSource(std::string_view table, std::string_view where = "");
    int64_t CountTarget(std::string_view table, std::string_view where = "");

    // The first column of the first row (Null when there is no row).
    Variant SourceValue(std::string_view sql);
    Variant TargetValue(std::string_view sql);
    int64_t TargetInt(std::string_view sql);
    std::string TargetText(std::string_view sql);  // Windows-1251 bytes
    bool TargetIsNull(std::string_view sql);

    // Every row of a target query, each column read as text (RowText).
    std::vector<std::vector<std::string>> TargetRows(std::string_view sql);

    // Makes the work so far durable, as the run's commits do (the source needs it after test DDL).
    void CommitSource();
    void CommitTarget();

    TempDir dir;
    std::filesystem::path sourcePath;
    std::filesystem::path targetPath;
    SilentReporter reporter;
    RunContext run{reporter};

private:
    Statement& Source();
    Statement& Target();

    std::unique_ptr<Statement> source_;
    std::unique_ptr<Statement> target_;
};

}  // namespace qx::test
