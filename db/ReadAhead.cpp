/*
 * Passes rows from a reader thread to the caller in batches, through a queue of at most
 * kBatchesAhead. Read fills a batch and HandOver waits for room; Next walks current_ without
 * locking and takes the lock only to fetch another batch.
 */
#include "db/ReadAhead.h"

namespace qx {

ReadAhead::ReadAhead(Row first, Fetch fetch) {
    current_.push_back(std::move(first));
    reader_ = std::thread([this, fetch = std::move(fetch)]() mutable { Read(std::move(fetch)); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard lock(mutex_);
        // The reader looks at this only in HandOver, so the join may wait while it fetches the
        // rest of a batch.
        stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

bool ReadAhead::HandOver(std::vector<Row>& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_.size() < kBatchesAhead || stop_; });
    if (stop_) return false;
    ready_.push_back(std::move(batch));
    batch.clear();
    lock.unlock();
    changed_.notify_all();
    return true;
}

void ReadAhead::Read(Fetch fetch) {
    std::vector<Row> batch;
    std::exception_ptr failure;
    try {
        for (Row row; fetch(row); row.clear()) {
            batch.push_back(std::move(row));
            if (batch.size() == kBatchRows && !HandOver(batch)) return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Rows read before a failure are handed over first, so the caller gets them all before Next
    // throws.
    if (!batch.empty() && !HandOver(batch)) return;
    {
        std::lock_guard lock(mutex_);
        failure_ = failure;
        finished_ = true;
    }
    changed_.notify_all();
}

bool ReadAhead::Next() {
    if (++position_ < current_.size()) return true;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !ready_.empty() || finished_; });
    if (!ready_.empty()) {
        current_ = std::move(ready_.front());
        ready_.pop_front();
        position_ = 0;
        lock.unlock();
        changed_.notify_all();
        return true;
    }
    position_ = current_.size() - 1;  // the last row stays readable until the caller notices the end
    if (failure_) std::rethrow_exception(failure_);
    return false;
}

}  // namespace qx
