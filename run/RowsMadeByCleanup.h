#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qx {

// Rows the clean-up adds to the old database, which the old database itself never had (a not-specified
// child for references left empty, a key-0 row, a type for keys that deals use but nobody defined). When
// the new database refuses one, the operator is told so, not asked to fix a record of the old database.
class RowsMadeByCleanup {
public:
    // Rows of `table` with keys from `first` to `last`; `why` (Windows-1251) says what the clean-up made
    // them for.
    void Add(const std::string& table, int64_t first, int64_t last, std::string why);
    // The clean-up renumbered `table`'s keys as RenumberKey does: firstKey to freshKey, then oldKey to
    // firstKey.
    void Renumbered(const std::string& table, int64_t oldKey, int64_t firstKey, int64_t freshKey);
    // Why the row of `table` with `key` was made; null when the old database has it.
    const std::string* Why(const std::string& table, int64_t key) const;

private:
    struct Made {
        int64_t first = 0, last = 0;
        std::string why;
    };
    std::map<std::string, std::vector<Made>> made_;  // by table, lower case
};

}  // namespace qx
