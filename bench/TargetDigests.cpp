/*
 * Reads, prints and compares table fingerprints: ReadDigests opens and closes its own connection,
 * and the map it returns can be printed or compared after that.
 */
#include "bench/TargetDigests.h"

#include <fmt/format.h>

#include <iostream>
#include <set>

#include "db/Transaction.h"

namespace qx::bench {

TableDigests ReadDigests(const ConnectionParams& params) {
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    TableDigests digests = DigestTables(db, tr);
    tr.Commit();
    db.Close();
    return digests;
}

void PrintDigests(const std::string& title, const TableDigests& digests) {
    std::cout << "\n" << title << "\n";
    for (const auto& [table, d] : digests)
        std::cout << fmt::format("  digest {:<16} {:>9} {:016x}\n", table, d.rows, d.hash);
}

// Goes through the union of both maps' names, so each table is listed at most once and in name
// order. With A and B on one side and an equal A and C on the other it gives B, C.
std::vector<std::string> DifferingTables(const TableDigests& a, const TableDigests& b) {
    std::set<std::string> tables;
    for (const auto& [table, d] : a) tables.insert(table);
    for (const auto& [table, d] : b) tables.insert(table);
    std::vector<std::string> differing;
    for (const std::string& table : tables) {
        const auto inA = a.find(table), inB = b.find(table);
        const bool same = inA != a.end() && inB != b.end() && inA->second.rows == inB->second.rows &&
                          inA->second.hash == inB->second.hash;
        if (!same) differing.push_back(table);
    }
    return differing;
}

}  // namespace qx::bench
