#pragma once
#include <filesystem>
#include <string>

#include "db/Error.h"
#include "shell/core/OpenFailure.h"

namespace qx {

// The operator's message for an engine failure that is neither the row's own values nor the
// environment nor a missing right: no record is to blame, so it says at which step the run stopped
// and on which file, and asks to send the message and the report (`report`) to support; the
// engine's lines follow. `database` is null when the failure names none of the run's files.
Error StepFailure(const Error& failure, const std::string& step, const OpenedDatabase* database,
                  const std::filesystem::path& report);

}  // namespace qx
