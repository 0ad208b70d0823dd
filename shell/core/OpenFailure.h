#pragma once
#include <filesystem>
#include <string>

#include "db/Error.h"

namespace qx {

// A database file of the run, as the engine was asked to open, read or write it.
struct OpenedDatabase {
    std::filesystem::path file;  // the local file, as found in its folder
    int edition = 2;             // 1: the old database (folder "1"); 2: the new one (folder "2")
    std::string server;          // "host[/port]", empty for the embedded engine
    std::string user_name;
};

// The operator's message for a database that the engine would not open, read as the product's
// database, or write: what went wrong, named by file, host, port or user, and what to do. The
// engine's text stays as the first lines for support and ours comes last; the engine codes stay on
// the error. A failure of no kind listed here comes back unchanged.
Error OpenFailure(const Error& failure, const OpenedDatabase& database);

// The line for a login the engine refused: "Сервер host, порт N, отказал во входе пользователю U."
// through a server (`server` as the settings give it), "Отказано во входе пользователю U." without one;
// `again` when a login the person typed was refused as well.
std::string LoginRefusedLine(const std::string& server, const std::string& userName, bool again = false);

}  // namespace qx
