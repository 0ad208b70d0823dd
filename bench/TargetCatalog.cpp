/*
 * Reads table names, row counts, column types and keys from the database's own system tables. The
 * queries run in the caller's started transaction, and results are copied into plain values before
 * the statement is closed. Names are trimmed, as the catalogue pads them with blanks, and can be
 * passed on as they are to the functions that take a table.
 */
#include "bench/TargetCatalog.h"

#include <fmt/format.h>

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx::bench {

namespace {

std::vector<std::string> FirstColumn(Connection& db, Transaction& tr, const std::string& sql) {
    Statement st(db, tr);
    std::vector<std::string> values;
    for (st.Run(sql); !st.Eof(); st.Next()) values.push_back(st.Column(0).AsText());
    st.Close();
    return values;
}

// The engine's field type codes as DDL writes them.
std::string TypeText(int type, int subType, int length, int charLength, int scale, int precision) {
    // The catalogue keeps the scale as a negative number; that, or sub type 1 or 2, marks a
    // NUMERIC or DECIMAL held in an integer. The blob case ignores this flag, since there the sub
    // type means something else.
    const bool exact = scale < 0 || subType == 1 || subType == 2;
    switch (type) {
        case 7:
        case 8:
        case 16:
            // Type 8 with sub type 1, scale -2 and no precision gives NUMERIC(9,2): a missing
            // precision falls back to a default for the integer's size.
            if (exact)
                return fmt::format("{}({},{})", subType == 2 ? "DECIMAL" : "NUMERIC",
                                   precision > 0 ? precision : (type == 7 ? 4 : type == 8 ? 9 : 18), -scale);
            return type == 7 ? "SMALLINT" : type == 8 ? "INTEGER" : "BIGINT";
        case 10: return "FLOAT";
        case 27: return "DOUBLE PRECISION";
        case 12: return "DATE";
        case 13: return "TIME";
        case 35: return "TIMESTAMP";
        case 23: return "BOOLEAN";
        // The field length counts bytes, so the character length wins when known: 240 bytes
        // holding 60 four-byte characters give CHAR(60).
        case 14: return fmt::format("CHAR({})", charLength > 0 ? charLength : length);
        case 37: return fmt::format("VARCHAR({})", charLength > 0 ? charLength : length);
        case 261: return fmt::format("BLOB SUB_TYPE {}", subType);
        default: throw Error(fmt::format("column type {} is not known to the benchmark", type));
    }
}

}  // namespace

// A null system flag counts as a user table, and views are left out by their view_blr.
std::vector<std::string> UserTables(Connection& db, Transaction& tr) {
    return FirstColumn(db, tr,
                       "select trim(rdb$relation_name) from rdb$relations "
                       "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1");
}

std::map<std::string, int64_t> CountRows(Connection& db, Transaction& tr) {
    std::map<std::string, int64_t> counts;
    Statement st(db, tr);
    for (const std::string& table : UserTables(db, tr)) {
        st.Run(fmt::format("select count(*) from {}", table));
        // A count gives one row even for an empty table, so no Eof check is needed.
        counts[table] = st.Column(0).AsInt64();
    }
    st.Close();
    return counts;
}

// The type belongs to the field source in rdb$fields, hence the join. The table name is compared
// as the catalogue spells it; an unknown one gives an empty list.
std::vector<ColumnInfo> Columns(Connection& db, Transaction& tr, const std::string& table) {
    Statement st(db, tr);
    st.Run(fmt::format(
        "select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), f.rdb$field_length, "
        "coalesce(f.rdb$character_length, 0), coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$field_precision, 0) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = '{}' order by rf.rdb$field_position",
        table));
    std::vector<ColumnInfo> columns;
    for (; !st.Eof(); st.Next())
        columns.push_back({st.Column(0).AsText(),
                           TypeText(st.Column(1).AsInteger(), st.Column(2).AsInteger(), st.Column(3).AsInteger(),
                                    st.Column(4).AsInteger(), st.Column(5).AsInteger(), st.Column(6).AsInteger())});
    st.Close();
    return columns;
}

// Columns come in key order; a table without a primary key gives an empty list.
std::vector<std::string> PrimaryKey(Connection& db, Transaction& tr, const std::string& table) {
    return FirstColumn(db, tr,
                       fmt::format("select trim(s.rdb$field_name) from rdb$relation_constraints c "
                                   "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
                                   "where c.rdb$relation_name = '{}' and c.rdb$constraint_type = 'PRIMARY KEY' "
                                   "order by s.rdb$field_position",
                                   table));
}

// One pair per constraint, not per column: two keys between the same tables give the pair twice,
// and a self-reference pairs the table with itself.
std::vector<std::pair<std::string, std::string>> ForeignKeys(Connection& db, Transaction& tr) {
    Statement st(db, tr);
    st.Run(
        "select trim(c.rdb$relation_name), trim(p.rdb$relation_name) from rdb$relation_constraints c "
        "join rdb$ref_constraints r on r.rdb$constraint_name = c.rdb$constraint_name "
        "join rdb$relation_constraints p on p.rdb$constraint_name = r.rdb$const_name_uq "
        "where c.rdb$constraint_type = 'FOREIGN KEY'");
    std::vector<std::pair<std::string, std::string>> keys;
    for (; !st.Eof(); st.Next()) keys.emplace_back(st.Column(0).AsText(), st.Column(1).AsText());
    st.Close();
    return keys;
}

}  // namespace qx::bench
