#include "transfer/RowWriter.h"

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
    : run_(run), write_(write), place_(std::move(place)), options_(options) {}

RowWriter::~RowWriter() = default;

void RowWriter::BeginRow() {
    if (options_.showsCounter) {
        counterText_ = std::to_string(counter_);
        run_.reporter.SetCounter(counterText_);
        if (counter_ % 50 == 0) run_.reporter.ProcessMessages();
    } else {
        run_.reporter.StopPoint();
    }
    ++counter_;
}

bool RowWriter::EndRow(const RowKey& key) {
    if (options_.ticksProgress) run_.progress.RowCopied();
    if (options_.batches && !batch_ && counter_ == kAloneFirst) batch_ = InsertBatch::For(write_);
    if (!batch_) return ExecuteAlone(key);
    batch_->Add();
    waiting_.push_back(key);
    if (batch_->Full()) Flush();
    return true;
}

bool RowWriter::ExecuteAlone(const RowKey& key) {
    try {
        write_.Execute();
    } catch (const Error& e) {
        return Refuse(Refused(e, key));
    }
    ++rows_;
    return true;
}

void RowWriter::Flush() {
    if (!batch_ || batch_->Empty()) return;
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
    bool refused = false;
    for (size_t i = sent; i < waiting_.size(); ++i) {
        batch_->Restore(i);
        refused = !ExecuteAlone(waiting_[i]) || refused;
    }
    batch_->Clear();
    waiting_.clear();
    // Every row went in alone: the batch itself was what the server would not take.
    if (!refused) batch_.reset();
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

Error RowWriter::Unread(const Error& failure, const RowKey& key) {
    if (CauseOf(failure) == FailureCause::Environment) return failure;
    const RowPlace place{place_.step, place_.sourceTable, KeyText(key)};
    // The parameters hold part of the last row, so no column of the new table is blamed.
    const std::string column = unreadColumn_ ? unreadColumn_() : std::string();
    if (!column.empty()) return RowRefused(failure, place, place_.sourceTable, {{column, ""}});
    return RowRefused(failure, place, place_.targetTable, {});
}

Error RowWriter::Refused(const Error& failure, const RowKey& key) {
    if (CauseOf(failure) == FailureCause::Environment) return failure;
    return RowRefused(failure, {place_.step, place_.sourceTable, KeyText(key)}, write_, place_.targetTable,
                      place_.written);
}

bool RowWriter::Refuse(const Error& located) { throw located; }

}  // namespace qx
