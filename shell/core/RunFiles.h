#pragma once
#include <filesystem>
#include <string>

#include "db/Error.h"
#include "shell/core/OpenFailure.h"
#include "shell/core/RunSettings.h"

namespace qx {

// The run's database files, and which of them a failure came from, by the connection string the error
// carries: the operator's message names that file and the user the run logged in as.
class RunFiles {
public:
    RunFiles(RunSettings settings, std::filesystem::path source, std::filesystem::path target);

    // The copy of the new database the run writes into; empty while there is none.
    void SetWorkingCopy(std::filesystem::path copy) { workingCopy_ = std::move(copy); }

    // A failure of the checks before anything is written: the open failure's message where one
    // fits, else as Told.
    Error AtCheck(const Error& failure, const std::string& step, const std::filesystem::path& report) const;
    // A failure of the run: the environment's message, a missing right's, or for any other engine
    // failure the step, the file and what to send to support (`report`). A failure of a row's own
    // values and the program's own failures come back unchanged.
    Error Told(const Error& failure, const std::string& step, const std::filesystem::path& report) const;

private:
    enum class Which { None, Source, Target, WorkingCopy };
    Which FileOf(const Error& failure) const;
    bool OpenedBy(const Error& failure, const std::filesystem::path& file) const;

    RunSettings settings_;
    std::filesystem::path source_, target_, workingCopy_;
};

}  // namespace qx
