#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run/RunReporter.h"

namespace qx {

// What one run did, for the operator to keep: written beside the target as UTF-8 text.
// Texts from the run (steps, errors, warnings) are Windows-1251 like every text of the core.
struct RunReport {
    using Clock = std::chrono::system_clock;

    struct Database {
        std::string path;
        std::string openedAs;  // Windows-1251
        std::string serverVersion;  // as the server gave it
        std::string profile;        // what the run took the server to be (Windows-1251)
    };
    struct PhaseTime {
        std::string name;  // Windows-1251
        double seconds = 0;
    };
    struct TargetTable {
        int64_t before = -1, after = -1;  // -1: not counted
        std::string sources;              // the source tables copied in, comma-separated
        int64_t rowsRead = 0;
    };
    struct Cleanup {
        int64_t deleted = 0, updated = 0, added = 0;
    };
    // A row the new database would not take, listed by a trial run, which goes on past it.
    struct RefusedRow {
        std::string sourceTable;  // the old table
        std::string where;        // the step, the row's key and the column that refused it, with why
        std::string failure;      // the engine's text (or the reader's), for support
        std::string follows;      // not written since the row it belongs to was refused: that row's place
    };
    struct RefusedRows {
        static constexpr size_t kListed = 1000;  // the first ones, each with its place; the rest counted
        struct Count {
            int64_t refused = 0, following = 0;
        };
        std::vector<RefusedRow> listed;
        std::map<std::string, Count> perTable;  // every refused row, by old table (lower case)
        int64_t total = 0, following = 0;

        void Add(RefusedRow row);
    };

    Clock::time_point start{}, end{};
    Database source, target;
    std::string clientLibrary, clientVersion;  // the client library the run loaded
    bool succeeded = false;
    std::string error, errorStep;  // Windows-1251
    bool trial = false;            // a trial run: its working copy is removed, whatever the result
    bool targetUntouched = false;  // a failed run wrote only into its working copy, now removed
    bool sourceAsFound = true;     // every generator of the old database stands where the run found it
    std::string keptConverted;     // the file that holds a conversion that could not take the target's name
    std::string currentStep;       // the last step text shown
    std::vector<PhaseTime> phases;
    std::map<std::string, TargetTable> targetTables;  // by upper-case name
    std::string countsNotTaken;  // why the target's rows were not counted (Windows-1251); empty: they were
    std::map<std::string, int64_t> sourceRows;          // counted before the first phase, by lower-case name
    std::map<std::string, Cleanup> cleanup;             // by lower-case name
    std::vector<std::string> warnings;                  // Windows-1251
    RefusedRows refused;                                // a trial's rows the new database would not take
    // Tables of the new database written one row at a time for their triggers, each with why (Windows-1251).
    std::map<std::string, std::string> writtenOneAtATime;
    double countingSeconds = 0;  // the row counts at the start and the end
    double progressCountingSeconds = 0;  // of which the source counts the progress is weighed by

    // A copy operation read `rowsRead` rows of `sourceTable` into `targetTable`.
    void AddCopy(const std::string& sourceTable, const std::string& targetTable, int64_t rowsRead);
    // A clean-up statement of ours ("delete from t ...", "update t ...", "insert into t ...") changed rows.
    void AddCleanup(const std::string& sql, int64_t rowsAffected);
};

// How a database path is opened: a host prefix ("host:/path", "host/port:path") means a server.
std::string OpenedAs(const std::string& path);

// The report as UTF-8 text; of a trial's refused rows the first `refusedListed` are named (the console
// shows a few, the report's file all it keeps).
std::string ReportText(const RunReport& report, size_t refusedListed = RunReport::RefusedRows::kListed);

// Writes the text as a plain new file; on failure returns a message (Windows-1251) naming the file.
std::string WriteReport(const std::filesystem::path& file, const RunReport& report);

// Passes everything on to the window or console and keeps the steps and warnings for the report.
class ReportingReporter : public ForwardingReporter {
public:
    using ForwardingReporter::ForwardingReporter;
    void AttachTo(RunReport* report) { report_ = report; }

    void ShowProgress(const std::string& t) override;
    void SetStepLabel(const std::string& t) override;
    void ShowAttributeError(const std::string& t) override;
    void Warning(const std::string& t) override;

private:
    RunReport* report_ = nullptr;
};

}  // namespace qx
