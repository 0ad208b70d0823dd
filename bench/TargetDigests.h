#pragma once
#include <map>
#include <string>
#include <vector>

#include "bench/TableDigest.h"
#include "db/Connection.h"

namespace qx::bench {

using TableDigests = std::map<std::string, Digest>;  // by table

// The fingerprint of every table of the database, read in one transaction of its own.
TableDigests ReadDigests(const ConnectionParams& params);

// "\n<title>\n" and one "  digest TABLE ROWS HASH" line per table.
void PrintDigests(const std::string& title, const TableDigests& digests);

// The tables whose fingerprints differ or that only one of the databases holds; none for the same data.
std::vector<std::string> DifferingTables(const TableDigests& a, const TableDigests& b);

}  // namespace qx::bench
