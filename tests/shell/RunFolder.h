#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plan/ConversionPhases.h"
#include "run/RunReporter.h"
#include "shell/core/ConversionRun.h"
#include "support/TestDatabases.h"

namespace qx::test {

// A working folder as the operator prepares it: "1/Qx.gdb" (old edition, version 9) and
// "2/QX.GDB" (fresh new edition, version "019"), copied from databases made once per process.
class RunFolder {
public:
    RunFolder();
    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::filesystem::path SourceFile() const { return Path() / "1" / "Qx.gdb"; }
    std::filesystem::path TargetFile() const { return Path() / "2" / "QX.GDB"; }
    void PutTarget();  // a fresh target in place

    // Runs SQL on a database of the folder in a transaction of its own, committed.
    void ExecSource(std::string_view sql);
    void ExecTarget(std::string_view sql);

    // Every row of every table, sorted, for comparing whole databases.
    std::vector<std::string> SourceRows();
    std::vector<std::string> TargetRows();
    std::vector<std::string> RowsOf(const std::filesystem::path& target);  // another new-edition file

private:
    TempDir dir_;
};

ConnectionParams SourceParams(const std::filesystem::path& file);
ConnectionParams TargetParams(const std::filesystem::path& file);
// Every row of every table of the database the settings open, sorted.
std::vector<std::string> EveryRowOf(const ConnectionParams& params);

// The names of the files and folders in a folder.
std::set<std::string> FileNames(const std::filesystem::path& folder);
// A file's whole content.
std::string FileBytes(const std::filesystem::path& file);
// The names of the files under a folder, at any depth, whose bytes hold `text`.
std::vector<std::string> FilesHolding(const std::filesystem::path& folder, const std::string& text);
// The new edition's version mark (MinorVersion) of a target file.
std::string TargetMark(const std::filesystem::path& target);

// Runs the conversion on a folder: the text of the error it ends with (UTF-8), "" when it succeeds.
std::string ConversionError(const std::filesystem::path& folder, RunReporter& reporter,
                            std::vector<Phase> phases = ConversionPhases());
// Runs a conversion or trial set up as a test wants it; the same text.
std::string ErrorOf(ConversionRun& run);

// Runs SQL on the database the settings open, in a transaction of its own, committed.
void ExecOn(const ConnectionParams& params, std::string_view sql);
// The first column of a query's first row as text; "" when it gives no row.
std::string FirstValue(const ConnectionParams& params, const std::string& sql);

}  // namespace qx::test
