#include "bench/TargetDigests.h"

#include <fmt/format.h>

#include <iostream>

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

}  // namespace qx::bench
