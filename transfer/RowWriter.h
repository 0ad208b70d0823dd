#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "db/Variant.h"
#include "run/RowOrder.h"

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
    int64_t row = 0;              // the parent's number in the run's RowOrder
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
// Where the server takes it, rows wait for a batch of one statement each; the run's RowOrder sends
// them so that what is written, refused and named is what one row at a time gives (the reference).
// A conversion ends at the first refused row. A trial lists it and goes on: the engine undid the
// failed statement alone. A row that belongs to a refused row of another writer (a payment line to
// its document, a group's child to the group) is then not written and is listed as following from it.
// A statement whose rows wait must not draw from a generator: a refused block sent again would draw
// anew. Its keys come as parameters (TargetKeys).
class RowWriter : private RowOrder::Writer {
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

    // Offers one row: `set` puts its values into the write's parameters. A row that waits for a batch
    // is sent at the latest with Flush. True when the row was taken or waits; a refused row ends a
    // conversion with its place; false when a trial lists it instead, or its parent was refused.
    template <typename Set>
    bool Write(const RowKey& key, Set&& set) {
        const int64_t row = BeginRow();
        if (ListedAsFollowing(key, row)) return false;
        try {
            set();
        } catch (const Error& e) {
            return Unread(key, row, e);
        }
        return Offer(key, row);
    }

    // Offers a row one of whose values could not be read outside `set` (the row is not written): told
    // as in Write; false when the run lists refused rows and goes on.
    bool RefuseUnread(const RowKey& key, const Error& failure);

    // A warning that holds once the row now offered is written (a text cut to fit its column): told
    // when the row goes in, never for a row that does not.
    void WarnWhenWritten(std::string warning) { rowWarnings_.push_back(std::move(warning)); }

    // The rows offered from now on belong to that row of another writer, until told otherwise: they go
    // after it, and none is written when it was refused.
    void BelongTo(ParentRow parent) { parent_ = parent; }
    // The row last offered, as the parent of rows of another writer.
    ParentRow LastRowAsParent() { return {this, lastRow_}; }

    // Sends every row that waits, in every writer of the run; before a copy commits, reads what it
    // wrote, or draws on its keys.
    void Flush();
    int64_t Rows() const { return rows_; }        // rows the write took
    int64_t Offered() const { return counter_; }  // rows offered, taken or not
    const std::string& Step() const { return place_.step; }

private:
    // A row waiting for its batch.
    struct Waiting {
        RowKey key;
        int64_t row = 0;        // its number in the run's RowOrder
        int64_t parentRow = 0;  // the row it belongs to, or 0
        std::vector<std::string> warnings;
    };
    enum class Failed { Reading, Writing };

    int64_t BeginRow();
    bool Offer(const RowKey& key, int64_t row);
    bool Unread(const RowKey& key, int64_t row, const Error& failure);
    // When the row's parent is known not to be written: lists the row as following it.
    bool ListedAsFollowing(const RowKey& key, int64_t row, int64_t parentRow);
    bool ListedAsFollowing(const RowKey& key, int64_t row) { return ListedAsFollowing(key, row, parent_.row); }
    // A row sent alone the moment it is offered; a refusal is told only once every row offered
    // before it has been sent, and the row tried once more, as after them.
    bool ExecuteOffered(const RowKey& key, int64_t row);
    // A row sent alone once every row offered before it has been sent, and tried once.
    bool ExecuteInTurn(const RowKey& key, int64_t row);
    void Written(std::vector<std::string>& warnings);
    // Ends the run with the failed row located, or, in a trial, lists it and returns false.
    bool Refuse(const Error& failure, const RowKey& key, int64_t row, Failed failed);
    LocatedRow Located(const Error& failure, const RowKey& key, Failed failed);
    std::string Where(const RowKey& key) const;
    // Why the clean-up made the old row, which the old database never had; null for one it has.
    const std::string* MadeByCleanup(const RowKey& key) const;
    std::string KeyText(const RowKey& key) const;

    // RowOrder::Writer
    int64_t FirstWaiting() const override { return waiting_.empty() ? 0 : waiting_.front().row; }
    RowOrder::Writer* ParentWriter() const override { return parent_.writer; }
    bool SendBatched(int64_t before, bool wholeBlocksOnly) override;
    void SendFirstAlone() override;

    RunContext& run_;
    Statement& write_;
    WriterPlace place_;
    Options options_;
    // The table's triggers may draw from a generator: each row goes alone, once, after every row offered
    // before it, as one row at a time sends it.
    bool oneAtATime_ = false;
    std::function<std::string()> unreadColumn_;
    std::unique_ptr<InsertBatch> batch_;
    bool batchTried_ = false;  // the batch was asked for once: the writer keeps or lacks it from then
    std::deque<Waiting> waiting_;  // the batched rows, in order
    bool batchUnexplained_ = false;  // the engine refused a batch whose rows all went in alone so far
    ParentRow parent_;
    std::vector<std::string> rowWarnings_;  // of the row being offered
    int64_t counter_ = 0;
    int64_t lastRow_ = 0;
    int64_t rows_ = 0;
    std::string counterText_;
};

}  // namespace qx
