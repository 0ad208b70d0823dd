#include "transfer/RowWriter.h"

#include <algorithm>

#include "db/FailureCause.h"
#include "db/InsertBatch.h"
#include "db/ValueConversion.h"
#include "run/RunContext.h"
#include "transfer/RowRefusal.h"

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
    run_.writers.push_back(this);
}

RowWriter::~RowWriter() { std::erase(run_.writers, this); }

void RowWriter::BeginRow() {
    if (options_.showsCounter) {
        counterText_ = std::to_string(counter_);
        run_.reporter.SetCounter(counterText_);
        if (counter_ % 50 == 0) run_.reporter.ProcessMessages();
    } else {
        run_.reporter.StopPoint();
    }
    ++counter_;
    offered_ = ++run_.rowsOffered;
}

bool RowWriter::EndRow(const RowKey& key) {
    if (options_.ticksProgress) run_.progress.RowCopied();
    if (options_.batches && !batch_ && counter_ == kAloneFirst) batch_ = InsertBatch::For(write_);
    if (!batch_) return ExecuteAlone(key, counter_);
    batch_->Add();
    waiting_.push_back({key, counter_, parent_, parentRow_, offered_});
    if (batch_->Full()) Flush();
    return true;
}

bool RowWriter::ExecuteAlone(const RowKey& key, Ticket row) {
    try {
        write_.Execute();
    } catch (const Error& e) {
        return Refuse(e, key, row, Failed::Writing);
    }
    ++rows_;
    return true;
}

void RowWriter::Flush() {
    if (!batch_ || batch_->Empty()) return;
    // A trial learns whether the parents went in before their rows go.
    if (run_.listsRefusedRows) {
        bool parentRefused = false;
        for (const Waiting& w : waiting_) {
            if (w.parent) w.parent->Flush();
            parentRefused = parentRefused || RefusedParent(w);
        }
        if (parentRefused) {
            SendEachAlone(0);
            return;
        }
    }
    try {
        batch_->Send();
        rows_ += static_cast<int64_t>(waiting_.size());
        waiting_.clear();
        return;
    } catch (const Error& e) {
        if (CauseOf(e) == FailureCause::Environment) throw;
    }
    // The engine undid the failing statement whole; its rows and those after it go alone, and the
    // refused one is told as if it had always gone alone.
    const size_t sent = batch_->Sent();
    rows_ += static_cast<int64_t>(sent);
    if (!run_.listsRefusedRows)
        SendAloneInOfferedOrder(sent);  // a refused row ends the run there
    else if (SendEachAlone(sent))
        return;
    // Every row went in alone: the batch itself was what the server would not take.
    batch_.reset();
}

// A conversion ends at the first refused row in the order the rows were offered, as when every row went
// alone: the rows other writers hold back in their batches (a payment's document beside its lines) go
// alone too, each in its turn.
void RowWriter::SendAloneInOfferedOrder(size_t from) {
    struct Turn {
        int64_t offered;
        RowWriter* writer;
        size_t index;
    };
    std::vector<Turn> turns;
    for (size_t i = from; i < waiting_.size(); ++i) turns.push_back({waiting_[i].offered, this, i});
    for (RowWriter* other : run_.writers) {
        if (other == this || !other->batch_) continue;
        for (size_t i = 0; i < other->waiting_.size(); ++i) turns.push_back({other->waiting_[i].offered, other, i});
    }
    std::sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) { return a.offered < b.offered; });
    for (const Turn& turn : turns) {
        RowWriter& writer = *turn.writer;
        writer.batch_->Restore(turn.index);
        const Waiting& w = writer.waiting_[turn.index];
        writer.ExecuteAlone(w.key, w.row);  // a refused row ends the run here
    }
    for (RowWriter* writer : run_.writers) {
        if (!writer->batch_) continue;
        writer->batch_->Clear();
        writer->waiting_.clear();
    }
}

bool RowWriter::SendEachAlone(size_t from) {
    bool refused = false;
    for (size_t i = from; i < waiting_.size(); ++i) {
        const Waiting& w = waiting_[i];
        if (const std::string* parentPlace = RefusedParent(w)) {
            ListFollowing(w.key, w.row, *parentPlace);
            continue;
        }
        batch_->Restore(i);
        refused = !ExecuteAlone(w.key, w.row) || refused;
    }
    batch_->Clear();
    waiting_.clear();
    return refused;
}

bool RowWriter::FollowsRefusedParent(const RowKey& key) {
    if (!parent_ || !run_.listsRefusedRows) return false;
    // A row that is not batched goes at once: the parent's waiting rows go before it.
    if (!batch_) parent_->Flush();
    const std::string* parentPlace = parent_->RefusedPlace(parentRow_);
    if (!parentPlace) return false;
    if (options_.ticksProgress) run_.progress.RowCopied();
    ListFollowing(key, counter_, *parentPlace);
    return true;
}

const std::string* RowWriter::RefusedParent(const Waiting& w) const {
    return w.parent ? w.parent->RefusedPlace(w.parentRow) : nullptr;
}

const std::string* RowWriter::RefusedPlace(Ticket row) const {
    const auto found = refusedRows_.find(row);
    return found == refusedRows_.end() ? nullptr : &found->second;
}

void RowWriter::ListFollowing(const RowKey& key, Ticket row, const std::string& parentPlace) {
    const std::string where = Where(key);
    run_.report.refused.Add({place_.sourceTable, where, {}, parentPlace});
    refusedRows_.emplace(row, where);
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
    // The parameters hold part of the last row, so no column of the new table is blamed.
    const std::string column = unreadColumn_ ? unreadColumn_() : std::string();
    if (!column.empty()) return RowRefused(failure, place, place_.sourceTable, {{column, ""}});
    return RowRefused(failure, place, place_.targetTable, {});
}

bool RowWriter::Refuse(const Error& failure, const RowKey& key, Ticket row, Failed failed) {
    const FailureCause cause = CauseOf(failure);
    // The environment's failure names no row: a full disk is never a bad record. Nor does an engine
    // code not known to be the row's own fault (a missing right, anything else): the run tells it.
    if (cause == FailureCause::Environment || (cause != FailureCause::RowValues && !failure.EngineCodes().empty()))
        throw failure;
    const LocatedRow located = Located(failure, key, failed);
    // A trial lists what the row's own values caused (the engine's codes say so, or our reader found a
    // value it cannot read); anything else would fail the rows after it too.
    const bool rowsOwn =
        cause == FailureCause::RowValues || (failed == Failed::Reading && failure.EngineCodes().empty());
    if (!run_.listsRefusedRows || !rowsOwn) throw located.Message();
    if (failed == Failed::Reading && options_.ticksProgress) run_.progress.RowCopied();
    run_.report.refused.Add({place_.sourceTable, located.where, failure.what(), {}});
    refusedRows_.emplace(row, Where(key));
    return false;
}

}  // namespace qx
