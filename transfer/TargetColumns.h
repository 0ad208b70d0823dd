#pragma once
#include <string>
#include <utility>
#include <vector>

namespace qx {

class Statement;

// What the new database's system tables declare of one table, read only after a row of it was refused:
// its columns with their types, and its checks, unique keys and foreign keys.

// RDB$FIELDS.RDB$FIELD_TYPE
namespace field_type {
constexpr int kSmallint = 7, kInteger = 8, kFloat = 10, kDFloat = 11, kDate = 12, kTime = 13, kChar = 14,
              kInt64 = 16, kDouble = 27, kTimestamp = 35, kVarchar = 37, kCstring = 40;
}

struct DeclaredColumn {
    std::string name;
    bool notNull = false;
    int type = 0;
    int scale = 0;
    int characters = 0;        // of a text type
    std::string characterSet;  // of a text type: its name, or empty when the system tables do not say
    int bytesPerCharacter = 1;
    std::string check;         // the domain's check as written, or empty

    bool IsText() const;
    bool IsNumeric() const;
    // The type in words that both CAST and InterBase 6 take; empty for one that CAST cannot make (blob,
    // array, unknown). Numerics are named by what their storage holds, which is what the engine enforces.
    std::string TypeName() const;
};

struct CheckConstraint {
    std::string name;
    std::string source;  // "CHECK (...)" as written
};

struct UniqueKey {
    std::string name;  // the constraint's, or the unique index's
    std::vector<std::string> columns;
};

struct ForeignKey {
    std::string name, parentTable;
    std::vector<std::string> columns, parentColumns;  // matched by position
};

// Each reads through `st`, which it leaves closed; `table` in upper case, as the system tables keep it.
std::vector<DeclaredColumn> DeclaredColumns(Statement& st, const std::string& table);
std::vector<CheckConstraint> CheckConstraints(Statement& st, const std::string& table);
std::vector<UniqueKey> UniqueKeys(Statement& st, const std::string& table);  // active ones only
std::vector<ForeignKey> ForeignKeys(Statement& st, const std::string& table);

// The system tables keep names in fixed-width columns, padded with blanks.
std::string TrimmedName(std::string text);

}  // namespace qx
