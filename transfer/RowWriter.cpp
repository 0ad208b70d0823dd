#include "transfer/RowWriter.h"

#include "db/Encoding.h"
#include "db/FailureCause.h"
#include "db/InsertBatch.h"
#include "db/ValueConversion.h"
#include "run/RunContext.h"
#include "transfer/RowRefusal.h"
#include "transfer/TriggersThatDraw.h"

namespace qx {

namespace {

// Rows a writer sends alone before it builds a batch: most classifiers are done by then, without
// the batch's preparation.
constexpr int64_t kAloneFirst = 16;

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

int64_t RowWriter::BeginRow() {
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
    lastRow_ = run_.rowOrder.Offer();
    return lastRow_;
}

bool RowWriter::RefuseUnread(const RowKey& key, const Error& failure) {
    const int64_t row = BeginRow();
    if (ListedAsFollowing(key, row)) return false;
    return Unread(key, row, failure);
}

bool RowWriter::ListedAsFollowing(const RowKey& key, int64_t row, int64_t parentRow) {
    if (parentRow == 0 || !run_.listsRefusedRows) return false;
    const std::string* parentPlace = run_.rowOrder.NotWritten(parentRow);
    if (!parentPlace) return false;
    // Listed in the order offered: whatever waits from before goes first.
    run_.rowOrder.SendWaitingBefore(row);
    const std::string where = Where(key);
    run_.report.refused.Add({place_.sourceTable, where, {}, *parentPlace});
    run_.rowOrder.NoteNotWritten(row, where);
    return true;
}

bool RowWriter::Unread(const RowKey& key, int64_t row, const Error& failure) {
    if (CauseOf(failure) == FailureCause::Environment) throw failure;
    // One row at a time would have sent the rows before it, and learnt whether its parent went in.
    run_.rowOrder.SendWaitingBefore(row);
    if (ListedAsFollowing(key, row)) return false;
    return Refuse(failure, key, row, Failed::Reading);
}

bool RowWriter::Offer(const RowKey& key, int64_t row) {
    if (options_.batches && !batchTried_ && counter_ >= kAloneFirst) {
        batchTried_ = true;
        batch_ = InsertBatch::For(write_);
    }
    if (!batch_) return ExecuteOffered(key, row);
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

bool RowWriter::ExecuteOffered(const RowKey& key, int64_t row) {
    if (oneAtATime_) return ExecuteInTurn(key, row);
    // Its parent may still wait: whether it goes in decides whether this row is written.
    if (parent_.row > 0 && run_.listsRefusedRows && run_.rowOrder.AnyWaitingUpTo(parent_.row)) {
        run_.rowOrder.SendWaitingBefore(row);
        if (ListedAsFollowing(key, row)) return false;
    }
    try {
        write_.Execute();
    } catch (const Error& e) {
        if (CauseOf(e) == FailureCause::Environment) throw;
        if (!run_.rowOrder.AnyWaitingUpTo(row - 1)) return Refuse(e, key, row, Failed::Writing);
        // Rows offered before it wait in batches: they go first, and the row is tried again after them,
        // where one row at a time would have tried it.
        run_.rowOrder.SendWaitingBefore(row);
        if (ListedAsFollowing(key, row)) return false;
        try {
            write_.Execute();
        } catch (const Error& again) {
            return Refuse(again, key, row, Failed::Writing);
        }
    }
    Written(rowWarnings_);
    return true;
}

bool RowWriter::ExecuteInTurn(const RowKey& key, int64_t row) {
    // Tried once: a second try would fire the triggers again and draw anew.
    run_.rowOrder.SendWaitingBefore(row);
    if (ListedAsFollowing(key, row)) return false;
    try {
        write_.Execute();
    } catch (const Error& e) {
        if (CauseOf(e) == FailureCause::Environment) throw;
        return Refuse(e, key, row, Failed::Writing);
    }
    Written(rowWarnings_);
    return true;
}

void RowWriter::Written(std::vector<std::string>& warnings) {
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
        Written(waiting_.front().warnings);
        waiting_.pop_front();
    }
    return taken;
}

void RowWriter::SendFirstAlone() {
    Waiting w = std::move(waiting_.front());
    waiting_.pop_front();
    batch_->RestoreFirst();
    if (!ListedAsFollowing(w.key, w.row, w.parentRow)) {
        try {
            write_.Execute();
            Written(w.warnings);
        } catch (const Error& e) {
            batchUnexplained_ = false;
            Refuse(e, w.key, w.row, Failed::Writing);  // a conversion ends here
        }
    }
    // Every row of a refused batch went in alone: the batch itself was what the server would not take.
    if (waiting_.empty() && batchUnexplained_) {
        batch_.reset();
        batchUnexplained_ = false;
    }
}

const std::string* RowWriter::MadeByCleanup(const RowKey& key) const {
    if (place_.keyColumns.empty() || IsNull(key.first)) return nullptr;
    try {
        return run_.madeByCleanup.Why(place_.sourceTable, ToInt64(key.first));
    } catch (const Error&) {
        return nullptr;  // a key that is no number is none the clean-up made
    }
}

std::string RowWriter::Where(const RowKey& key) const {
    return PlaceText({place_.step, place_.sourceTable, KeyText(key)});
}

std::string RowWriter::KeyText(const RowKey& key) const {
    std::string text;
    const Variant* values[] = {&key.first, &key.second};
    for (size_t i = 0; i < place_.keyColumns.size() && i < 2; ++i) {
        if (!text.empty()) text += ", ";
        text += place_.keyColumns[i] + " = ";
        try {
            text += ToText(*values[i]);
        } catch (const Error&) {
            text += "?";
        }
    }
    return text;
}

LocatedRow RowWriter::Located(const Error& failure, const RowKey& key, Failed failed) {
    const RowPlace place{place_.step, place_.sourceTable, KeyText(key)};
    if (failed == Failed::Writing) return RowRefused(failure, place, write_, place_.targetTable, place_.written);
    // The parameters hold part of the last row, so no column of the new table is blamed: the old
    // column whose value could not be read is.
    std::string column = unreadColumn_ ? unreadColumn_() : std::string();
    if (column.empty()) column = failure.Column();
    if (!column.empty()) return RowRefused(failure, place, place_.sourceTable, {{column, ""}});
    return RowRefused(failure, place, place_.targetTable, {});
}

bool RowWriter::Refuse(const Error& failure, const RowKey& key, int64_t row, Failed failed) {
    const FailureCause cause = CauseOf(failure);
    // The environment's failure names no row: a full disk is never a bad record. Nor does a missing
    // right: the run tells it.
    if (cause == FailureCause::Environment || cause == FailureCause::Privilege) throw failure;
    // An engine code not known as a row's fault (a site's trigger may raise anything) ends a trial too,
    // naming the row it stopped at, but never asks to fix it nor says the row is not the cause.
    if (cause != FailureCause::RowValues && !failure.EngineCodes().empty())
        throw Error(std::string(failure.what()) + "\n" + ToCp1251("Конвертация остановилась на записи ") +
                        Where(key) +
                        ToCp1251(": новая база данных не приняла её по причине, которую программа не распознаёт, "
                                 "в значениях записи или вне их.\rПришлите в поддержку этот текст целиком и отчёт о "
                                 "конвертации из папки «2»."),
                    {}, failure.Database());
    LocatedRow located = Located(failure, key, failed);
    if (const std::string* made = MadeByCleanup(key)) located.madeByCleanup = *made;
    // A trial lists what the row's own values caused (the engine's codes say so, or our reader found a
    // value it cannot read); anything else would fail the rows after it too.
    const bool rowsOwn =
        cause == FailureCause::RowValues || (failed == Failed::Reading && failure.EngineCodes().empty());
    if (!run_.listsRefusedRows || !rowsOwn) throw located.Message();
    const std::string where =
        located.madeByCleanup.empty() ? located.where
                                      : located.where + ToCp1251(" (этой записи нет в базе данных Tarvik 1: ") +
                                            located.madeByCleanup + ")";
    run_.report.refused.Add({place_.sourceTable, where, failure.what(), {}});
    run_.rowOrder.NoteNotWritten(row, Where(key));
    return false;
}

}  // namespace qx
