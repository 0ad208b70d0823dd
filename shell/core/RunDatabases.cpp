/*
 * Builds the connection parameters of the two databases and opens them in a fixed order: the old
 * database, its transaction, the new database, its transaction. A failure to open goes through
 * OpenFailure on its way out, and OpenRunDatabases then undoes whatever had been started. RollBack
 * serves the end of the run, where several actions share one record of the first failure.
 */
#include "shell/core/RunDatabases.h"

#include "db/Error.h"
#include "db/Transaction.h"
#include "run/RunContext.h"
#include "shell/core/RunFailure.h"

namespace qx {

namespace {

ConnectionParams Params(const RunSettings& settings, const std::filesystem::path& file, const std::string& lc_ctype,
                        int dialect) {
    ConnectionParams params;
    params.server = ServerName(settings);
    // A server would resolve a relative path against its own folder, not the program's, so it is
    // given the absolute one.
    params.path = params.server.empty() ? file : std::filesystem::absolute(file);
    params.user_name = settings.user_name;
    params.password = settings.password;
    params.lc_ctype = lc_ctype;
    params.dialect = dialect;
    params.engine = EngineFromSettings(settings);
    return params;
}

}  // namespace

ConnectionParams SourceConnection(const RunSettings& settings, const std::filesystem::path& file) {
    return Params(settings, file, "WIN1251", 1);
}

ConnectionParams TargetConnection(const RunSettings& settings, const std::filesystem::path& file) {
    return Params(settings, file, "", 3);
}

OpenedDatabase Opened(const RunSettings& settings, const std::filesystem::path& file, int edition) {
    return {file, edition, settings.server, settings.user_name};
}

void OpenDatabase(Connection& db, const OpenedDatabase& opened) {
    try {
        db.Open();
    } catch (const Error& e) {
        throw OpenFailure(e, opened);
    }
}

void OpenRunDatabases(RunContext& run, const RunSettings& settings, const std::filesystem::path& sourceFile,
                      const std::filesystem::path& targetFile) {
    try {
        run.db1.SetParams(SourceConnection(settings, sourceFile));
        OpenDatabase(run.db1, Opened(settings, sourceFile, 1));
        run.tr1.Start();
        run.db2.SetParams(TargetConnection(settings, targetFile));
        OpenDatabase(run.db2, Opened(settings, targetFile, 2));
        run.tr2.Start();
    } catch (...) {
        // Failures of the clean-up are dropped, so that the rethrow below passes on the one that
        // stopped the opening. That one may have come at any step, hence the state checks, and the
        // transactions end before their connections close.
        std::exception_ptr ignored;
        if (run.tr2.IsActive()) Guarded(ignored, [&] { run.tr2.Rollback(); });
        if (run.tr1.IsActive()) Guarded(ignored, [&] { run.tr1.Rollback(); });
        if (run.db2.IsOpen()) Guarded(ignored, [&] { run.db2.Close(); });
        if (run.db1.IsOpen()) Guarded(ignored, [&] { run.db1.Close(); });
        throw;
    }
}

void RollBack(Transaction& tr, std::exception_ptr& firstFailure) {
    // The check sits inside Guarded too, so nothing thrown here stops the actions that follow.
    Guarded(firstFailure, [&] {
        if (tr.IsActive()) tr.RollbackRetaining();
    });
}

}  // namespace qx
