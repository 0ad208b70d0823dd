/*
 * Reads one table's declarations from the system tables: columns with their domains' types,
 * checks, unique keys and foreign keys. The four readers share one pattern: set the query on the
 * caller's statement, bind the table name, gather the rows, close. A key of several columns comes
 * as one row per column, so the key readers rely on the query's order to gather neighbouring rows
 * into one key. Names pass through TrimmedName, so that they compare equal to unpadded ones.
 */
#include "transfer/TargetColumns.h"

#include <fmt/format.h>

#include <algorithm>

#include "db/Statement.h"

namespace qx {

using namespace field_type;

std::string TrimmedName(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool DeclaredColumn::IsText() const { return type == kChar || type == kVarchar || type == kCstring; }

bool DeclaredColumn::IsNumeric() const {
    return type == kSmallint || type == kInteger || type == kInt64 || type == kFloat || type == kDFloat ||
           type == kDouble;
}

std::string DeclaredColumn::TypeName() const {
    // The system tables keep the scale as a negative power of ten: an INTEGER column with scale -2
    // has two decimals and is named NUMERIC(9,2).
    const int decimals = -scale;
    // " CHARACTER SET UTF8" for a column of a multi-byte set, where a cast must count characters, not bytes.
    const std::string set =
        bytesPerCharacter > 1 && !characterSet.empty() ? " CHARACTER SET " + characterSet : std::string();
    switch (type) {
        case kSmallint: return decimals > 0 ? fmt::format("NUMERIC(4,{})", decimals) : "SMALLINT";
        case kInteger: return decimals > 0 ? fmt::format("NUMERIC(9,{})", decimals) : "INTEGER";
        // Without decimals this gives NUMERIC(18,0), not BIGINT, a name InterBase 6 does not know.
        case kInt64: return fmt::format("NUMERIC(18,{})", decimals);
        case kFloat: return "FLOAT";
        case kDFloat:
        case kDouble: return "DOUBLE PRECISION";
        case kDate: return "DATE";
        case kTime: return "TIME";
        case kTimestamp: return "TIMESTAMP";
        case kChar: return fmt::format("CHAR({}){}", characters, set);
        case kVarchar:
        case kCstring: return fmt::format("VARCHAR({}){}", characters, set);
        default: return {};
    }
}

std::vector<DeclaredColumn> DeclaredColumns(Statement& st, const std::string& table) {
    // A column's type is kept with its domain in RDB$FIELDS, which is why that table is joined.
    // The character set is a left join, or columns that have none, such as numbers and dates,
    // would drop out. The rows have no set order.
    st.SetText(
        "select rf.RDB$FIELD_NAME, rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, f.RDB$FIELD_TYPE, f.RDB$FIELD_SCALE, "
        "f.RDB$FIELD_LENGTH, f.RDB$CHARACTER_LENGTH, f.RDB$VALIDATION_SOURCE, cs.RDB$CHARACTER_SET_NAME, "
        "cs.RDB$BYTES_PER_CHARACTER "
        "from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "where rf.RDB$RELATION_NAME = :TABLE_NAME");
    st.Param("TABLE_NAME").SetText(table);
    std::vector<DeclaredColumn> columns;
    for (st.Execute(); !st.Eof(); st.Next()) {
        DeclaredColumn c;
        c.name = TrimmedName(st.Column(0).AsText());
        // NOT NULL may be declared on the column itself or on its domain; either one binds.
        c.notNull = st.Column(1).AsInteger() == 1 || st.Column(2).AsInteger() == 1;
        c.type = st.Column(3).AsInteger();
        c.scale = st.Column(4).AsInteger();
        // RDB$FIELD_LENGTH counts bytes: a VARCHAR(20) in a set of four bytes per character has 80
        // there and 20 in RDB$CHARACTER_LENGTH. The byte length serves only where no character
        // length is recorded.
        c.characters = st.Column(6).IsNull() ? st.Column(5).AsInteger() : st.Column(6).AsInteger();
        c.check = st.Column(7).AsText();
        c.characterSet = TrimmedName(st.Column(8).AsText());
        // At least 1, also for a column with no character set, so that TypeName adds a set only
        // for a multi-byte one.
        c.bytesPerCharacter = std::max(1, st.Column(9).AsInteger());
        columns.push_back(std::move(c));
    }
    st.Close();
    return columns;
}

std::vector<CheckConstraint> CheckConstraints(Statement& st, const std::string& table) {
    // A check's text is stored as the source of the triggers that enforce it, so the way from
    // table to text leads through the constraint and its trigger.
    st.SetText(
        "select cc.RDB$CONSTRAINT_NAME, t.RDB$TRIGGER_SOURCE from RDB$RELATION_CONSTRAINTS rc "
        "join RDB$CHECK_CONSTRAINTS cc on cc.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
        "join RDB$TRIGGERS t on t.RDB$TRIGGER_NAME = cc.RDB$TRIGGER_NAME "
        "where rc.RDB$RELATION_NAME = :TABLE_NAME and rc.RDB$CONSTRAINT_TYPE = 'CHECK'");
    st.Param("TABLE_NAME").SetText(table);
    std::vector<CheckConstraint> checks;
    for (st.Execute(); !st.Eof(); st.Next()) {
        CheckConstraint check{TrimmedName(st.Column(0).AsText()), st.Column(1).AsText()};
        // Each check has two triggers, one for inserts and one for updates, with the same source.
        if (std::none_of(checks.begin(), checks.end(),
                         [&](const CheckConstraint& c) { return c.name == check.name && c.source == check.source; }))
            checks.push_back(std::move(check));
    }
    st.Close();
    return checks;
}

std::vector<UniqueKey> UniqueKeys(Statement& st, const std::string& table) {
    // The left join keeps unique indexes that no constraint owns; a primary key comes too, since
    // its index is unique. The order by keeps an index's columns together and in key order, which
    // the loop below depends on.
    st.SetText(
        "select i.RDB$INDEX_NAME, rc.RDB$CONSTRAINT_NAME, s.RDB$FIELD_NAME from RDB$INDICES i "
        "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
        "left join RDB$RELATION_CONSTRAINTS rc on rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
        "where i.RDB$RELATION_NAME = :TABLE_NAME and i.RDB$UNIQUE_FLAG = 1 "
        "and (i.RDB$INDEX_INACTIVE is null or i.RDB$INDEX_INACTIVE = 0) "
        "order by i.RDB$INDEX_NAME, s.RDB$FIELD_POSITION");
    st.Param("TABLE_NAME").SetText(table);
    std::vector<UniqueKey> keys;
    // The index of the key being gathered, kept apart because the key itself may carry its
    // constraint's name instead, and comparing with that would start a new key at each column.
    std::string index;
    for (st.Execute(); !st.Eof(); st.Next()) {
        const std::string rowIndex = TrimmedName(st.Column(0).AsText());
        if (keys.empty() || rowIndex != index) {
            index = rowIndex;
            const std::string constraint = TrimmedName(st.Column(1).AsText());
            keys.push_back({constraint.empty() ? rowIndex : constraint, {}});
        }
        keys.back().columns.push_back(TrimmedName(st.Column(2).AsText()));
    }
    st.Close();
    return keys;
}

std::vector<ForeignKey> ForeignKeys(Statement& st, const std::string& table) {
    // Both sides' index segments are joined on the same position, so each row pairs a column with
    // the parent column it refers to. Without that condition a key of two columns would give four
    // rows.
    st.SetText(
        "select rc.RDB$CONSTRAINT_NAME, s.RDB$FIELD_NAME, up.RDB$RELATION_NAME, us.RDB$FIELD_NAME "
        "from RDB$RELATION_CONSTRAINTS rc "
        "join RDB$REF_CONSTRAINTS r on r.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
        "join RDB$RELATION_CONSTRAINTS up on up.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
        "join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
        "join RDB$INDEX_SEGMENTS us on us.RDB$INDEX_NAME = up.RDB$INDEX_NAME "
        "and us.RDB$FIELD_POSITION = s.RDB$FIELD_POSITION "
        "where rc.RDB$RELATION_NAME = :TABLE_NAME and rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
        "order by rc.RDB$CONSTRAINT_NAME, s.RDB$FIELD_POSITION");
    st.Param("TABLE_NAME").SetText(table);
    std::vector<ForeignKey> keys;
    for (st.Execute(); !st.Eof(); st.Next()) {
        const std::string name = TrimmedName(st.Column(0).AsText());
        // A key (A, B) referring to P (X, Y) comes as rows A/X and B/Y: the first opens the key
        // with parent P, the second only adds to it, leaving columns {A, B} and parentColumns {X,
        // Y}.
        if (keys.empty() || keys.back().name != name) keys.push_back({name, TrimmedName(st.Column(2).AsText()), {}, {}});
        keys.back().columns.push_back(TrimmedName(st.Column(1).AsText()));
        keys.back().parentColumns.push_back(TrimmedName(st.Column(3).AsText()));
    }
    st.Close();
    return keys;
}

}  // namespace qx
