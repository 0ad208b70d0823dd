#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "db/RunContext.h"

namespace qx {

struct RunSettings {
    std::filesystem::path workingFolder;  // holds the folders "1" and "2"
    std::string user_name = "SYSDBA";
    std::string password;
};

using Phase = std::function<void(RunContext&)>;

// The conversion run without its window: connect, check, mark, clean up, copy phase by phase,
// and always roll back the old database and close both.
class ConversionRun {
public:
    ConversionRun(RunReporter& reporter, RunSettings settings, std::vector<Phase> phases = AllPhases());

    // Throws Error carrying the text the operator is shown; the end of the run has happened by then.
    void Execute();

    static std::vector<Phase> AllPhases();

private:
    RunReporter& reporter_;
    RunSettings settings_;
    std::vector<Phase> phases_;
};

}  // namespace qx
