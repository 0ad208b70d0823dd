#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace qx {
class Connection;
class Transaction;
}  // namespace qx

namespace qx::bench {

struct Digest {
    int64_t rows = 0;
    uint64_t hash = 0;
};

// A fingerprint of every user table's rows (all columns, in the order of the non-blob columns), so
// that two runs on the same sample can be shown to have written the same target.
std::map<std::string, Digest> DigestTables(Connection& db, Transaction& tr);

}  // namespace qx::bench
