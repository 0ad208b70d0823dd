#pragma once
#include <string>
#include <vector>

namespace qx {
class Connection;
class Transaction;
}  // namespace qx

namespace qx::test {

// Every row of every table of a database as "TABLE|value|value" (RowText), sorted: two calls compare equal
// exactly when the database holds the same rows. Reads through the given transaction, so it sees
// that transaction's own uncommitted work.
std::vector<std::string> EveryRow(Connection& db, Transaction& tr);

}  // namespace qx::test
