#pragma once
#include <exception>
#include <filesystem>

#include "db/Connection.h"
#include "shell/core/OpenFailure.h"
#include "shell/core/RunSettings.h"

namespace qx {

struct RunContext;
class Transaction;

// How the run opens a database file: through the settings' server or not, with their login and kind of server;
// the old database with its character set WIN1251 in dialect 1, the new one without a character set.
ConnectionParams SourceConnection(const RunSettings& settings, const std::filesystem::path& file);
ConnectionParams TargetConnection(const RunSettings& settings, const std::filesystem::path& file);

// A database file of the run as the operator's messages name it; edition 1 is the old database.
OpenedDatabase Opened(const RunSettings& settings, const std::filesystem::path& file, int edition);

// Opens a connection; a refusal becomes the program's own message where it has one.
void OpenDatabase(Connection& db, const OpenedDatabase& opened);

// Opens both databases and starts their transactions. On a failure whatever was started is undone
// before the failure leaves: nothing has been written yet, so the rollbacks lose nothing.
void OpenRunDatabases(RunContext& run, const RunSettings& settings, const std::filesystem::path& sourceFile,
                      const std::filesystem::path& targetFile);

// Rolls a transaction of the run back, retaining, so that the report can still count the target;
// the first failure goes to firstFailure. Closing the connection afterwards ends it either way.
void RollBack(Transaction& tr, std::exception_ptr& firstFailure);

}  // namespace qx
