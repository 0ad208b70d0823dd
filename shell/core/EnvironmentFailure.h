#pragma once
#include <filesystem>

#include "db/Error.h"
#include "shell/core/OpenFailure.h"

namespace qx {

// The operator's message for a failure of the environment during the run (a disk that is full or gone,
// a lost connection, another program's lock, a server shutting down, no memory): what failed, on which
// file or server, and what to do; never a request to fix a record. The engine's lines follow ours for
// support, and the engine codes stay on the error. `target`, when the failure concerns the working copy
// of the new database, is the new database's own file, which stays fresh. A failure that is not the
// environment's comes back unchanged.
Error EnvironmentFailure(const Error& failure, const OpenedDatabase& database, const std::filesystem::path& target = {});

}  // namespace qx
