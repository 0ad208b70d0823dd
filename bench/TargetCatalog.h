#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qx {
class Connection;
class Transaction;
}  // namespace qx

namespace qx::bench {

// What the benchmark reads of a database's own catalogue: its tables, their columns and keys.
struct ColumnInfo {
    std::string name;
    std::string type;  // as DDL writes it, e.g. "VARCHAR(60)"
};

std::vector<std::string> UserTables(Connection& db, Transaction& tr);
std::map<std::string, int64_t> CountRows(Connection& db, Transaction& tr);  // every user table
std::vector<ColumnInfo> Columns(Connection& db, Transaction& tr, const std::string& table);
std::vector<std::string> PrimaryKey(Connection& db, Transaction& tr, const std::string& table);
// (referencing table, referenced table) of every foreign key
std::vector<std::pair<std::string, std::string>> ForeignKeys(Connection& db, Transaction& tr);

}  // namespace qx::bench
