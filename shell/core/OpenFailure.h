#pragma once
#include <filesystem>
#include <string>

#include "db/Error.h"

namespace qx {

// What the run was opening when the engine refused.
struct OpenedDatabase {
    std::filesystem::path file;  // the local file, as found in its folder
    std::string server;          // "host[/port]", empty for the embedded engine
    std::string user_name;
};

// The program's own message for a database that would not open: what went wrong, named by host,
// port, user or file, and what to do, with the engine's text as a further line for support. The
// engine codes stay on the error. A failure none of the cases knows comes back unchanged.
Error OpenFailure(const Error& failure, const OpenedDatabase& database);

}  // namespace qx
