/*
 * Keeps key ranges with a reason under each lower-cased table name, follows renumbering of single
 * keys, and finds the reason for a key.
 */
#include "run/RowsMadeByCleanup.h"

#include "db/AsciiCase.h"

namespace qx {

void RowsMadeByCleanup::Add(const std::string& table, int64_t first, int64_t last, std::string why) {
    made_[AsciiLower(table)].push_back({first, last, std::move(why)});
}

void RowsMadeByCleanup::Renumbered(const std::string& table, int64_t oldKey, int64_t firstKey, int64_t freshKey) {
    const auto at = made_.find(AsciiLower(table));
    if (at == made_.end()) return;
    for (Made& m : at->second) {
        if (m.first != m.last) continue;  // ranges lie above the keys renumbered
        // One branch per entry: with oldKey 7, firstKey 1 and freshKey 50, entry 1 becomes 50 and
        // entry 7 becomes 1.
        if (m.first == firstKey)
            m.first = m.last = freshKey;
        else if (m.first == oldKey)
            m.first = m.last = firstKey;
    }
}

const std::string* RowsMadeByCleanup::Why(const std::string& table, int64_t key) const {
    const auto at = made_.find(AsciiLower(table));
    if (at == made_.end()) return nullptr;
    // The first range added wins; a later Add to the same table can invalidate the returned
    // pointer.
    for (const Made& m : at->second)
        if (key >= m.first && key <= m.last) return &m.why;
    return nullptr;
}

}  // namespace qx
