#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "db/Error.h"
#include "db/Variant.h"
#include "db/Statement.h"
#include "run/ColumnMap.h"
#include "transfer/CopyRules.h"

namespace qx {

class RunReporter;

// Refuses a map with more source columns than target columns: a value would have no parameter.
void CheckColumnMap(const ColumnMap& map, const std::string& targetTable);
// The old key column a copy names its rows by: the map's first source column.
std::vector<std::string> KeyColumns(const ColumnMap& map);

// Moves the current row of a source cursor into an insert's parameters through the column map and
// the copy's rules: the rules are matched once per copy and the names resolved once per cursor text,
// so that each row only moves values.
class RowCopy {
public:
    RowCopy(Statement& insert, const ColumnMap& map, const CopyRules& rules);

    // Resolves the cursor's columns and the insert's parameters; again when the cursor gets a new text.
    void Bind(Statement& source);
    bool IsBoundTo(const Statement& source) const {
        return source_ == &source && sourceText_ == source.TextVersion();
    }
    void Unbind() { source_ = nullptr; }

    // Sets the insert's parameters from the cursor's current row, then applies the row rules.
    void Set(int currentUserGroupId);

    // The old row's key: the value of the map's first source column ("?" when it cannot be read).
    Variant Key() const;

    // A warning for every text this row had cut to fit its column, naming the step and the row.
    std::vector<std::string> CutWarnings(const std::string& step) const;

    // After Set failed: the old column whose value our reader could not take, found by reading each
    // value once more; empty when every value reads.
    std::string FailingColumn();

private:
    // One pair of the map with its rule, as matched once per copy.
    struct Pair {
        ValueRule rule;
        size_t sameValueAs;  // an earlier pair of the same source column and rule, or npos
    };
    // The same pair resolved on the cursor and the insert.
    struct BoundPair {
        Field source, target;
        size_t cutFrom = 0;  // FirstFifty: the length of a text cut in this row, else 0
    };
    struct BoundRowRule {
        const RowRule* rule;
        std::vector<Field> fields;  // in the order the rule names them
    };

    void CopyValue(size_t i);

    Statement& insert_;
    const ColumnMap& map_;
    const CopyRules& rules_;
    std::vector<Pair> pairs_;
    std::vector<BoundPair> bound_;
    std::vector<BoundRowRule> rowRules_;
    Statement* source_ = nullptr;
    uint64_t sourceText_ = 0;
};

}  // namespace qx
