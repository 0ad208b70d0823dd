#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "db/Connection.h"

namespace qx {

struct SampleOptions {
    uint32_t seed = 1;
    int scale = 1;  // 1: a small demo of about 600 rows; 2500: about 1 000 000 rows
};

// Fills an empty edition-1.9 database (made from the source schema script) with Russian business
// data of an old CRM, dirty the way real old databases are: a user 0, references to missing users,
// deal types, contacts, regions, segments, sources and prospects, missing not-specified rows in
// country and reklama2, links to missing mailings and materials, duplicate list members, personal
// lists of missing users, sales without a deal, several payments on one date. Two custom company
// fields are added to customer (ALTER TABLE) and filled.
//
// The same seed and scale give the same rows. Business tables grow linearly with the scale
// (about 395 rows per unit, events the largest); the classifiers stay small. The rows stream
// through one prepared insert per table with a commit every 10 000 rows, so memory stays constant.
// The generators are set to the highest key written in their tables.
//
// Returns the rows written per table (lower-case table names). Throws Error when the database
// already holds data.
std::map<std::string, int64_t> FillSampleSource(const ConnectionParams& source, const SampleOptions& options);

}  // namespace qx
