#pragma once
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "db/Variant.h"

namespace qx {

// Rows fetched by a thread of their own while the caller works on the rows before them, so that
// reading one database and writing another use both processors. Rows pass in batches to keep the
// hand-over rare; each row is taken whole, as the readers would read it.
class ReadAhead {
public:
    using Row = std::vector<Variant>;
    // Reads the next row into its argument on the reader's thread; false at the end.
    using Fetch = std::function<bool(Row&)>;

    // Starts with `first` as the current row; the reader fetches the rest.
    ReadAhead(Row first, Fetch fetch);
    // Stops the reader and waits for it.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    const Row& Current() const { return current_[position_]; }
    // To the next row; false at the end, where a failure of the reader is thrown.
    bool Next();

private:
    static constexpr size_t kBatchRows = 64;
    static constexpr size_t kBatchesAhead = 4;

    void Read(Fetch fetch);
    bool HandOver(std::vector<Row>& batch);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Row>> ready_;  // guarded by mutex_
    bool finished_ = false;               // guarded: the reader saw the end or failed
    bool stop_ = false;                   // guarded: the caller is done
    std::exception_ptr failure_;          // guarded

    std::vector<Row> current_;  // the caller's batch; only the caller touches it
    size_t position_ = 0;
    std::thread reader_;        // last: starts once everything above exists
};

}  // namespace qx
