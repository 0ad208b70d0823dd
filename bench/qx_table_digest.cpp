// qx_table_digest FILE
// Prints the fingerprint of every table of a converted database, one line each, as qx_bench --digest
// does: for showing that two conversions of the same sample (another build, another system) wrote the
// same rows.
#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/TableDigest.h"
#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Transaction.h"
#include "platform/System.h"
#include "shell/core/ProgramArguments.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args = qx::ProgramArguments(argc, argv);
        if (args.size() != 1) {
            std::fprintf(stderr, "usage: qx_table_digest FILE\n");
            return 2;
        }
        qx::ConnectionParams params;
        params.path = qx::os::PathFromUtf8(args[0]);
        qx::Connection db(params);
        db.Open();
        qx::Transaction tr(db);
        tr.Start();
        for (const auto& [table, d] : qx::bench::DigestTables(db, tr))
            fmt::print("{:<16} {:>9} {:016x}\n", table, d.rows, d.hash);
        tr.Commit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qx::ToUtf8(e.what()).c_str());
        return 1;
    }
    return 0;
}
