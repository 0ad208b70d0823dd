#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "run/RowOrder.h"
#include "transfer/Refusals.h"
#include "transfer/RowKey.h"

namespace qx {

struct RunContext;
class InsertBatch;

class RowWriter;

// The row of another writer that rows belong to (a payment line's document, a group's child's group).
struct ParentRow {
    RowWriter* writer = nullptr;  // none: the rows belong to no row written by the run
    int64_t row = 0;              // the parent's number in the run's RowOrder
};

// The one way rows reach the new database, the same for every copy and every loop of the plan: each
// row given is numbered in the run's one order, counted (a stop point, the counter and a repaint every
// 50 rows where the step shows one, the progress), and sent; where the server takes it, rows wait for a
// batch of one statement each, and the run's RowOrder sends them so that what is written, refused and
// named is what one row at a time gives (the reference), parents' rows before their children's. A row
// refused goes to the writer's Refusals, which end a conversion with it or list it in a trial. A row
// that belongs to a refused row of another writer is not sent in a trial, and is listed as following
// it. A statement whose rows wait must not draw from a generator: a refused block sent again would
// draw anew. Its keys come as parameters (TargetKeys), and a table whose triggers may draw gets its
// rows sent one at a time.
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
    void NameUnreadColumnWith(std::function<std::string()> unreadColumn) {
        refusals_.NameUnreadColumnWith(std::move(unreadColumn));
    }

    // Gives one row: `set` puts its values into the write's parameters, and the row is sent, or waits for
    // a batch until Flush at the latest. True when it went in or waits; a refused row ends a conversion
    // with its place; false when a trial lists it instead, or the row it belongs to was refused.
    template <typename Set>
    bool Write(const RowKey& key, Set&& set) {
        const int64_t row = NumberRow();
        if (refusals_.ListedAsFollowing(key, row, parent_.row)) return false;
        try {
            set();
        } catch (const Error& e) {
            return Unreadable(key, row, e);
        }
        return SendOrQueue(key, row);
    }

    // Gives a row one of whose values could not be read outside `set`: it is not written, and told as in
    // Write; false when the run lists refused rows and goes on.
    bool GiveUnreadable(const RowKey& key, const Error& failure);

    // A warning that holds once the row now given is written (a text cut to fit its column): told when
    // the row goes in, never for a row that does not.
    void WarnWhenWritten(std::string warning) { rowWarnings_.push_back(std::move(warning)); }

    // The rows given from now on belong to that row of another writer, until told otherwise: they go
    // after it, and none is written when it was refused.
    void BelongTo(ParentRow parent) { parent_ = parent; }
    // The row last given, as the parent of rows of another writer.
    ParentRow LastRowAsParent() { return {this, lastRow_}; }

    // Sends every row that waits, in every writer of the run; before a copy commits, reads what it
    // wrote, or draws on its keys.
    void Flush();
    int64_t Rows() const { return rows_; }          // rows that went in
    int64_t RowsGiven() const { return counter_; }  // rows given, written or not
    const std::string& Step() const { return place_.step; }

private:
    // A row waiting for its batch.
    struct Waiting {
        RowKey key;
        int64_t row = 0;        // its number in the run's RowOrder
        int64_t parentRow = 0;  // the row it belongs to, or 0
        std::vector<std::string> warnings;
    };

    // Numbers the row now given and counts it: stop point, counter, progress.
    int64_t NumberRow();
    bool Unreadable(const RowKey& key, int64_t row, const Error& failure);
    bool SendOrQueue(const RowKey& key, int64_t row);
    // A row sent alone the moment it is given; a refusal is explained only once every row given before
    // it has been sent, and the row tried once more, as after them.
    bool SendAlone(const RowKey& key, int64_t row);
    // A row sent alone once every row given before it has been sent, and tried once.
    bool SendAloneInTurn(const RowKey& key, int64_t row);
    // The row went in: counted, its warnings told.
    void WentIn(std::vector<std::string>& warnings);

    // RowOrder::Writer
    int64_t FirstWaiting() const override { return waiting_.empty() ? 0 : waiting_.front().row; }
    RowOrder::Writer* ParentWriter() const override { return parent_.writer; }
    bool SendBatched(int64_t before, bool wholeBlocksOnly) override;
    void SendFirstAlone() override;

    RunContext& run_;
    Statement& write_;
    WriterPlace place_;
    Options options_;
    Refusals refusals_{run_, write_, place_};
    // The table's triggers may draw from a generator: each row goes alone, once, after every row given
    // before it, as one row at a time sends it.
    bool oneAtATime_ = false;
    std::unique_ptr<InsertBatch> batch_;
    bool batchTried_ = false;  // the batch was asked for once: the writer keeps or lacks it from then
    std::deque<Waiting> waiting_;  // the batched rows, in order
    bool batchUnexplained_ = false;  // the engine refused a batch whose rows all went in alone so far
    ParentRow parent_;
    std::vector<std::string> rowWarnings_;  // of the row being given
    int64_t counter_ = 0;
    int64_t lastRow_ = 0;
    int64_t rows_ = 0;
    std::string counterText_;
};

}  // namespace qx
