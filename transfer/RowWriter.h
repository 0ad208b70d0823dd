#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "db/Variant.h"

namespace qx {

struct RunContext;
class InsertBatch;

// The old row a written row comes from, by the values of its key columns.
struct RowKey {
    Variant first{}, second{};
};

// A key value of the row a cursor stands on, for a RowKey; the text "?" when it cannot be read.
Variant KeyValue(const Field& column);

// Where a writer's rows come from and go to, as the operator finds them.
struct WriterPlace {
    std::string step;                     // the copy's step (Windows-1251)
    std::string sourceTable;              // the old table the rows are read from
    std::string targetTable;              // the new table written
    std::vector<std::string> keyColumns;  // the old key columns the RowKey's values belong to; none: a table of one row
    std::vector<std::string> written;     // parameters that write a column (an update's condition does not); none: all
};

// The one loop by which rows reach the new database, the same for every copy and every loop of the
// plan: a stop point per row, the counter (and a repaint every 50 rows) where the step shows one, the
// progress, and a refused row told with its step, old table, key and the column that refused it.
// Where the server takes it, rows go in batches of one statement each; a batch the engine refuses is
// sent again row by row, so that the refused row is found exactly as when sent alone.
class RowWriter {
public:
    struct Options {
        bool showsCounter = false;   // the step's counter label counts its rows
        bool ticksProgress = false;  // each row is one source row of the phase's progress
        bool batches = false;        // rows may wait for a batch; Flush sends them
    };

    RowWriter(RunContext& run, Statement& write, WriterPlace place, Options options);
    ~RowWriter();  // rows not yet sent are dropped: the copy failed
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // For a copy through a column map: after a value of the old row could not be read, the old column
    // that could not be.
    void NameUnreadColumnWith(std::function<std::string()> unreadColumn) { unreadColumn_ = std::move(unreadColumn); }

    // Writes one row: `set` puts its values into the write's parameters. A batched row goes to the
    // engine at the latest with Flush. A refused row ends the run with its place; false when the run
    // lists refused rows instead and goes on.
    template <typename Set>
    bool Write(const RowKey& key, Set&& set) {
        BeginRow();
        try {
            set();
        } catch (const Error& e) {
            return Refuse(Unread(e, key));
        }
        return EndRow(key);
    }

    // A value of the old row that could not be read outside `set` (the row is not written): told as in
    // Write; false when the run lists refused rows and goes on.
    bool RefuseUnread(const RowKey& key, const Error& failure) { return Refuse(Unread(failure, key)); }

    // Sends every row that waits; before the copy commits, reads what it wrote, or draws on its keys.
    void Flush();
    int64_t Rows() const { return rows_; }     // rows the write took
    int64_t Read() const { return counter_; }  // rows offered, taken or refused
    const std::string& Step() const { return place_.step; }

private:
    void BeginRow();
    bool EndRow(const RowKey& key);
    bool ExecuteAlone(const RowKey& key);
    Error Unread(const Error& failure, const RowKey& key);
    Error Refused(const Error& failure, const RowKey& key);
    bool Refuse(const Error& located);
    std::string KeyText(const RowKey& key) const;

    RunContext& run_;
    Statement& write_;
    WriterPlace place_;
    Options options_;
    std::function<std::string()> unreadColumn_;
    std::unique_ptr<InsertBatch> batch_;
    std::vector<RowKey> waiting_;  // keys of the batched rows, in order
    int64_t counter_ = 0;
    int64_t rows_ = 0;
    std::string counterText_;
};

}  // namespace qx
