#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "run/RunContext.h"
#include "support/TestDatabases.h"

namespace qx::test {

// Keeps every step text the run shows, in order.
class RecordingReporter : public SilentReporter {
public:
    void ShowProgress(const std::string& t) override {
        SilentReporter::ShowProgress(t);
        shown.push_back(t);
    }
    std::vector<std::string> shown;  // Windows-1251
};

// A fresh old-edition database open in a RunContext with the source transaction started, as the run
// has it when the clean-up begins. The helpers take and give UTF-8 and use a statement of their own.
class SourceFixture : public ::testing::Test {
protected:
    SourceFixture();
    ~SourceFixture() override;

    void Exec(std::string_view sqlUtf8);
    // Every row of a query, its columns read as text (RowText) and joined by "|", in UTF-8.
    std::vector<std::string> Rows(std::string_view sqlUtf8);
    // The first column of the first row as an integer (0 when there is no row or it is NULL).
    int Int(std::string_view sqlUtf8);
    // Every row of every table of the old database, as this test's transaction sees it.
    std::vector<std::string> Snapshot();

    TempDir dir;
    std::filesystem::path sourcePath;
    RecordingReporter reporter;
    RunContext run{reporter};

private:
    std::unique_ptr<Statement> own_;
};

}  // namespace qx::test
