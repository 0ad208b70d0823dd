#pragma once
#include <string>
#include <variant>
#include <vector>

namespace qx {

// How the value of a source column travels to its insert parameter.
enum class ValueRule {
    AsIs,            // unchanged; NULL stays NULL
    ZeroForNull,     // read as an integer, NULL read as 0
    PlusToFlag,      // read as text: "1" for "+", otherwise "0"
    PlusToPriority,  // read as text: 1 for "+", otherwise 2
    DefaultDate,     // NullDateToDefault
    EmptyForNull,    // unchanged, but NULL becomes empty text
    PasswordDigest,  // the digest of the text, NULL read as empty text
    FirstFifty,      // the first 50 characters of the text, NULL read as empty text; a cut is reported
};

// A column rule matches a pair of the column map by the exact name (letter case included) of the
// pair's source column or of its target column.
struct ColumnRule {
    enum class Side { Source, Target };
    Side side;
    std::string column;
    ValueRule rule;
};
inline ColumnRule BySource(std::string column, ValueRule rule) {
    return {ColumnRule::Side::Source, std::move(column), rule};
}
inline ColumnRule ByTarget(std::string column, ValueRule rule) {
    return {ColumnRule::Side::Target, std::move(column), rule};
}

// Row rules, applied after a row's columns are set. They fill insert parameters that have no source
// of their own; the map lists those all the same, each with a placeholder source column.
// Every name is an insert parameter unless said otherwise.

// `param` gets `value`.
struct FixedInteger {
    std::string param;
    int value;
};
// `param` gets `ifNull` when `tested` is NULL, `ifSet` otherwise.
struct IntegerByNull {
    std::string tested, param;
    int ifNull, ifSet;
};
// When `tested`, read as text, equals `text`, `nulledIfEqual` becomes NULL; otherwise `nulledOtherwise`.
struct NullOneByText {
    std::string tested, text, nulledIfEqual, nulledOtherwise;
};
// The row's source column `sourceColumn` (read by that name, not through the map), split by
// SplitMailAddress into `nameParam` and `addressParam`, both as text.
struct SplitRecipient {
    std::string sourceColumn, nameParam, addressParam;
};
// `result` gets `numerator` / `denominator` as currency amounts (NULL read as 0), or 0 when the
// denominator is 0.
struct Quotient {
    std::string numerator, denominator, result;
};
// `nulled` becomes NULL when `tested` is NULL.
struct NullWithout {
    std::string tested, nulled;
};
// `param` gets the run's CurrentUserGroupId.
struct UserGroup {
    std::string param;
};
using RowRule = std::variant<FixedInteger, IntegerByNull, NullOneByText, SplitRecipient, Quotient, NullWithout, UserGroup>;

// Everything a copy does beyond moving values unchanged, as the plan hands it over.
struct CopyRules {
    std::vector<ColumnRule> columns{};  // tried in order for each pair; the first that matches decides
    std::vector<RowRule> rows{};        // applied in order after each row's columns
    bool resetsSequence = true;         // false for a table without key and generator
    std::string notSpecifiedName{};     // the group copy's name for its row of key 0 (Windows-1251)
};

}  // namespace qx
