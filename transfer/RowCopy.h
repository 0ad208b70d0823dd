#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "run/ColumnMap.h"
#include "transfer/CopyRules.h"

namespace qx {

class RunReporter;

// Refuses a map with more source columns than target columns: a value would have no parameter.
void CheckColumnMap(const ColumnMap& map, const std::string& targetTable);

// Moves the current row of a source cursor into an insert's parameters through the column map and
// the copy's rules: the rules are matched once per copy and the names resolved once per cursor text,
// so that each row only moves values.
class RowCopy {
public:
    RowCopy(Statement& insert, const ColumnMap& map, const CopyRules& rules);

    // Resolves the cursor's columns and the insert's parameters; again when the cursor gets a new text.
    void Bind(Statement& source);
    bool IsBoundTo(const Statement& source) const { return source_ == &source; }
    void Unbind() { source_ = nullptr; }

    // Sets the insert's parameters from the cursor's current row, then applies the row rules.
    void Set(int currentUserGroupId);

    // Warns of every text this row had cut to fit its column, naming the step and the row.
    void WarnOfCuts(RunReporter& reporter, const std::string& step);

    // A failure of this row as the operator reads it: the failure's text first, then the step, the source
    // table and the row's key, and the column: the old database's one that our reader could not take, or
    // else the new database's that refused its value. Unchanged when the map is empty.
    Error Located(const Error& failure, const std::string& step, const std::string& sourceTable,
                  const std::string& targetTable);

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
    std::string FailingColumn();

    Statement& insert_;
    const ColumnMap& map_;
    const CopyRules& rules_;
    std::vector<Pair> pairs_;
    std::vector<BoundPair> bound_;
    std::vector<BoundRowRule> rowRules_;
    Statement* source_ = nullptr;
};

}  // namespace qx
