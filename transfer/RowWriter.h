#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "db/Variant.h"

namespace qx {

struct RunContext;
struct LocatedRow;
class InsertBatch;

// The old row a written row comes from, by the values of its key columns.
struct RowKey {
    Variant first{}, second{};
};

// A key value of the row a cursor stands on, for a RowKey; the text "?" when it cannot be read.
Variant KeyValue(const Field& column);

class RowWriter;

// The row of another writer that rows belong to (a payment line's document, a group's child's group).
struct ParentRow {
    RowWriter* writer = nullptr;  // none: the rows belong to no row written by the run
    int64_t row = 0;              // the parent's RowWriter::Ticket
};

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
// A conversion ends at the first refused row. A trial lists it and goes on: the engine undid the
// failed statement alone. A row that belongs to a refused row of another writer (a payment line to
// its document, a group's child to the group) is then not written and is listed as following from it.
class RowWriter {
public:
    using Ticket = int64_t;  // a row's number among the rows offered to its writer, from 1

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
    // lists refused rows instead and goes on, or when the row's parent was refused.
    template <typename Set>
    bool Write(const RowKey& key, Set&& set) {
        BeginRow();
        if (FollowsRefusedParent(key)) return false;
        try {
            set();
        } catch (const Error& e) {
            return Refuse(e, key, counter_, Failed::Reading);
        }
        return EndRow(key);
    }

    // A value of the old row that could not be read outside `set` (the row is not written): told as in
    // Write; false when the run lists refused rows and goes on.
    bool RefuseUnread(const RowKey& key, const Error& failure) {
        return Refuse(failure, key, counter_, Failed::Reading);
    }

    // The rows offered from now on belong to that row of another writer, until told otherwise. Only a
    // trial looks: it sends the parent's waiting rows before such a row goes, and writes no row whose
    // parent was refused.
    void BelongTo(ParentRow parent) {
        parent_ = parent.writer;
        parentRow_ = parent.row;
    }
    // This row, as the parent of rows of another writer.
    ParentRow LastRowAsParent() { return {this, counter_}; }

    // Sends every row that waits; before the copy commits, reads what it wrote, or draws on its keys.
    void Flush();
    int64_t Rows() const { return rows_; }     // rows the write took
    int64_t Read() const { return counter_; }  // rows offered, taken or refused
    const std::string& Step() const { return place_.step; }

private:
    // A row waiting for its batch.
    struct Waiting {
        RowKey key;
        Ticket row = 0;
        RowWriter* parent = nullptr;
        Ticket parentRow = 0;
        int64_t offered = 0;  // its place among the rows offered to every writer of the run
    };
    enum class Failed { Reading, Writing };

    void BeginRow();
    bool EndRow(const RowKey& key);
    bool ExecuteAlone(const RowKey& key, Ticket row);
    // Ends the run with the failed row located, or, in a trial, lists it and returns false.
    bool Refuse(const Error& failure, const RowKey& key, Ticket row, Failed failed);
    LocatedRow Located(const Error& failure, const RowKey& key, Failed failed);
    // In a trial: whether the parent of the row now offered was refused (the row is then listed).
    bool FollowsRefusedParent(const RowKey& key);
    // The place of the refused parent of a waiting row; nothing when it has none or it went in.
    const std::string* RefusedParent(const Waiting& w) const;
    // Where this writer's row `row` is, when it was not written in a trial; nothing otherwise.
    const std::string* RefusedPlace(Ticket row) const;
    void ListFollowing(const RowKey& key, Ticket row, const std::string& parentPlace);
    // In a trial: this writer's waiting rows from `from` on, alone, those of a refused parent listed as
    // following it; whether the engine refused any.
    bool SendEachAlone(size_t from);
    void SendAloneInOfferedOrder(size_t from);
    std::string Where(const RowKey& key) const;
    std::string KeyText(const RowKey& key) const;

    RunContext& run_;
    Statement& write_;
    WriterPlace place_;
    Options options_;
    std::function<std::string()> unreadColumn_;
    std::unique_ptr<InsertBatch> batch_;
    std::vector<Waiting> waiting_;  // the batched rows, in order
    RowWriter* parent_ = nullptr;
    Ticket parentRow_ = 0;
    std::unordered_map<Ticket, std::string> refusedRows_;  // in a trial: the rows not written, with their place
    int64_t counter_ = 0;
    int64_t offered_ = 0;  // the run's number of the row now offered
    int64_t rows_ = 0;
    std::string counterText_;
};

}  // namespace qx
