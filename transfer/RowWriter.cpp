#include "transfer/RowWriter.h"

#include "db/FailureCause.h"
#include "db/Field.h"
#include "db/InsertBatch.h"
#include "run/RunContext.h"
#include "transfer/TriggersThatDraw.h"

namespace qx {

namespace {

// Rows a writer sends alone before it builds a batch: most classifiers are done by then, without
// the batch's preparation.
constexpr int64_t kAloneFirst = 16;

using Failed = Refusals::Failed;

}  // namespace

Variant KeyValue(const Field& column) {
    try {
        return column.AsVariant();
    } catch (const Error&) {
        return Variant(std::string("?"));
    }
}

RowWriter::RowWriter(RunContext& run, Statement& write, WriterPlace place, Options options)
    : run_(run), write_(write), place_(std::move(place)), options_(options) {
    // Where nothing ever waits, every row already goes once, in order.
    if (run_.db2.IsOpen() && run_.db2.Profile().TakesExecuteBlock() &&
        !WhyRowsGoOneAtATime(run_, place_.targetTable).empty()) {
        oneAtATime_ = true;
        options_.batches = false;
    }
    run_.rowOrder.Join(*this);
}

RowWriter::~RowWriter() { run_.rowOrder.Leave(*this); }

int64_t RowWriter::NumberRow() {
    if (options_.showsCounter) {
        counterText_ = std::to_string(counter_);
        run_.reporter.SetCounter(counterText_);
        if (counter_ % 50 == 0) run_.reporter.ProcessMessages();
    } else {
        run_.reporter.StopPoint();
    }
    ++counter_;
    if (options_.ticksProgress) run_.progress.RowCopied();
    rowWarnings_.clear();
    lastRow_ = run_.rowOrder.Number();
    return lastRow_;
}

bool RowWriter::GiveUnreadable(const RowKey& key, const Error& failure) {
    const int64_t row = NumberRow();
    if (refusals_.ListedAsFollowing(key, row, parent_.row)) return false;
    return Unreadable(key, row, failure);
}

bool RowWriter::Unreadable(const RowKey& key, int64_t row, const Error& failure) {
    if (CauseOf(failure) == FailureCause::Environment) throw failure;
    // One row at a time would have sent the rows before it, and learnt whether its parent went in.
    run_.rowOrder.SendWaitingBefore(row);
    if (refusals_.ListedAsFollowing(key, row, parent_.row)) return false;
    return refusals_.Explain(failure, key, row, Failed::Reading);
}

bool RowWriter::SendOrQueue(const RowKey& key, int64_t row) {
    if (options_.batches && !batchTried_ && counter_ >= kAloneFirst) {
        batchTried_ = true;
        batch_ = InsertBatch::For(write_);
    }
    if (!batch_) return oneAtATime_ ? SendAloneInTurn(key, row) : SendAlone(key, row);
    batch_->Add();
    waiting_.push_back({key, row, parent_.row, std::move(rowWarnings_)});
    rowWarnings_.clear();
    // Text for blobs fills a message before the rows fill a block; rows for eight blocks are enough to wait.
    if (batch_->TextFull() || batch_->Overfull())
        run_.rowOrder.SendWaitingBefore(RowOrder::kAll);
    else if (batch_->Full())
        run_.rowOrder.SendWholeBlocks(*this);
    return true;
}

bool RowWriter::SendAlone(const RowKey& key, int64_t row) {
    // Its parent may still wait: whether it goes in decides whether this row is written.
    if (parent_.row > 0 && run_.listsRefusedRows && run_.rowOrder.AnyWaitingUpTo(parent_.row)) {
        run_.rowOrder.SendWaitingBefore(row);
        if (refusals_.ListedAsFollowing(key, row, parent_.row)) return false;
    }
    try {
        write_.Execute();
    } catch (const Error& e) {
        if (CauseOf(e) == FailureCause::Environment) throw;
        if (!run_.rowOrder.AnyWaitingUpTo(row - 1)) return refusals_.Explain(e, key, row, Failed::Writing);
        // Rows given before it wait in batches: they go first, and the row is tried again after them,
        // where one row at a time would have tried it.
        return SendAloneInTurn(key, row);
    }
    WentIn(rowWarnings_);
    return true;
}

bool RowWriter::SendAloneInTurn(const RowKey& key, int64_t row) {
    // Tried once here: for a table whose triggers draw, a second try would draw anew.
    run_.rowOrder.SendWaitingBefore(row);
    if (refusals_.ListedAsFollowing(key, row, parent_.row)) return false;
    try {
        write_.Execute();
    } catch (const Error& e) {
        if (CauseOf(e) == FailureCause::Environment) throw;
        return refusals_.Explain(e, key, row, Failed::Writing);
    }
    WentIn(rowWarnings_);
    return true;
}

void RowWriter::WentIn(std::vector<std::string>& warnings) {
    ++rows_;
    for (std::string& warning : warnings) run_.reporter.Warning(std::move(warning));
    warnings.clear();
}

void RowWriter::Flush() { run_.rowOrder.SendWaitingBefore(RowOrder::kAll); }

bool RowWriter::SendBatched(int64_t before, bool wholeBlocksOnly) {
    size_t count = 0;
    while (count < waiting_.size() && waiting_[count].row < before) ++count;
    if (wholeBlocksOnly) count = batch_ ? batch_->InWholeBlocks(count) : 0;
    if (count == 0) return true;
    // A row whose parent was not written is listed, not sent: that is for the rows sent alone.
    if (run_.listsRefusedRows)
        for (size_t i = 0; i < count; ++i)
            if (waiting_[i].parentRow > 0 && run_.rowOrder.NotWritten(waiting_[i].parentRow)) return false;
    const size_t gathered = batch_->Size();
    bool taken = true;
    try {
        batch_->Send(count);
    } catch (const Error& e) {
        if (CauseOf(e) == FailureCause::Environment) throw;
        taken = false;
        batchUnexplained_ = true;
    }
    // The statements before a refused one went in; the engine undid the refused one whole.
    for (size_t sent = gathered - batch_->Size(); sent > 0; --sent) {
        WentIn(waiting_.front().warnings);
        waiting_.pop_front();
    }
    return taken;
}

void RowWriter::SendFirstAlone() {
    Waiting w = std::move(waiting_.front());
    waiting_.pop_front();
    batch_->RestoreFirst();
    if (!refusals_.ListedAsFollowing(w.key, w.row, w.parentRow)) {
        try {
            write_.Execute();
            WentIn(w.warnings);
        } catch (const Error& e) {
            batchUnexplained_ = false;
            refusals_.Explain(e, w.key, w.row, Failed::Writing);  // a conversion ends here
        }
    }
    // Every row of a refused batch went in alone: the batch itself was what the server would not take.
    if (waiting_.empty() && batchUnexplained_) {
        batch_.reset();
        batchUnexplained_ = false;
    }
}

}  // namespace qx
