#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "db/Error.h"
#include "transfer/RowKey.h"

namespace qx {

struct RunContext;
struct LocatedRow;
class Statement;

// What a writer does with a row the new database refused, or one whose values could not be read:
// locate it (its step, old table, key and the column that refused it), end a conversion with it, or, in
// a trial, list it and go on; and list, in a trial, a row not written since the row it belongs to was
// refused. Everything the operator reads of a refusal is worded here.
class Refusals {
public:
    enum class Failed { Reading, Writing };

    Refusals(RunContext& run, Statement& write, const WriterPlace& place) : run_(run), write_(write), place_(place) {}

    // For a copy through a column map: after a value of the old row could not be read, the old column
    // that could not be.
    void NameUnreadColumnWith(std::function<std::string()> unreadColumn) { unreadColumn_ = std::move(unreadColumn); }

    // The row numbered `row` failed: a conversion ends here with the row located (throws); a trial lists
    // it and gets false. A failure of the environment, a missing right, or one not known as a row's own
    // ends a trial too.
    bool Explain(const Error& failure, const RowKey& key, int64_t row, Failed failed);
    // In a trial, when the row it belongs to (`parentRow`) was not written: lists the row as following it
    // and gets true; else false, and the row is to be sent.
    bool ListedAsFollowing(const RowKey& key, int64_t row, int64_t parentRow);

private:
    LocatedRow Located(const Error& failure, const RowKey& key, Failed failed);
    std::string Where(const RowKey& key) const;
    std::string KeyText(const RowKey& key) const;
    // Why the clean-up made the old row, which the old database never had; null for one it has.
    const std::string* MadeByCleanup(const RowKey& key) const;

    RunContext& run_;
    Statement& write_;
    const WriterPlace& place_;
    std::function<std::string()> unreadColumn_;
};

}  // namespace qx
