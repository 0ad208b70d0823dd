/*
 * Makes the benchmark's source and target databases and the connection parameters they are opened
 * with. The source is generated from scale and seed, or copied from a cache folder together with
 * the row counts kept beside it; targets are built from the schema script. Index statistics are
 * recomputed through a connection of their own, so the database must exist by then.
 */
#include "bench/SampleDatabases.h"

#include <fmt/format.h>

#include <fstream>
#include <vector>

#include "db/Error.h"
#include "db/SchemaScript.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "schema/SchemaFolder.h"
#include "tools/sample/SampleGenerator.h"

namespace fs = std::filesystem;

namespace qx::bench {

ConnectionParams LocalDatabase(const fs::path& file, const std::string& lc_ctype, int dialect) {
    ConnectionParams p;
    p.path = file;
    p.lc_ctype = lc_ctype;
    p.dialect = dialect;
    return p;
}

ConnectionParams LocalSource(const fs::path& file) { return LocalDatabase(file, "WIN1251", 1); }

ConnectionParams LocalTarget(const fs::path& file) { return LocalDatabase(file, "", 3); }

void RequireAbsent(const fs::path& path) {
    if (fs::exists(path)) throw Error("the benchmark makes its databases afresh; remove " + path.string());
}

fs::path NewDatabaseFile(const fs::path& folder, const char* name) {
    // The folder is made first and the check concerns the file alone, so an existing folder that
    // lacks the file is accepted.
    fs::create_directories(folder);
    const fs::path file = folder / name;
    RequireAbsent(file);
    return file;
}

std::map<std::string, int64_t> MakeSampleSource(const fs::path& file, int scale, uint32_t seed,
                                                const fs::path& cacheFolder) {
    const fs::path cached =
        cacheFolder.empty() ? fs::path() : cacheFolder / fmt::format("source-scale{}-seed{}.gdb", scale, seed);
    fs::path countsFile = cached;
    // With no cache folder this is a bare .counts, which the checks on cached keep from being
    // used.
    countsFile.replace_extension(".counts");
    std::map<std::string, int64_t> counts;
    // Both files must be there: the counts are written after the database copy, so a first copy
    // cut short leaves no counts and the source is generated again.
    if (!cached.empty() && fs::exists(cached) && fs::exists(countsFile)) {
        fs::copy_file(cached, file, fs::copy_options::overwrite_existing);
        std::ifstream in(countsFile);
        std::string table;
        for (int64_t rows; in >> table >> rows;) counts[table] = rows;
        return counts;
    }
    const ConnectionParams params = LocalSource(file);
    CreateDatabaseFromScriptFile(params, SourceSchemaScript());
    for (const auto& [table, rows] : FillSampleSource(params, {seed, scale})) counts[table] = rows;
    if (!cached.empty()) {
        fs::create_directories(cacheFolder);
        fs::copy_file(file, cached, fs::copy_options::overwrite_existing);
        std::ofstream out(countsFile);
        for (const auto& [table, rows] : counts) out << table << ' ' << rows << '\n';
    }
    return counts;
}

void MakeFreshTarget(const fs::path& file) { CreateDatabaseFromScriptFile(LocalTarget(file), TargetSchemaScript()); }

// The engine keeps an index's selectivity from when it was made or last recomputed; the optimiser
// plans by it.
void RecomputeIndexStatistics(const ConnectionParams& params) {
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    std::vector<std::string> indexes;
    {
        Statement st(db, tr);
        for (st.Run("select trim(rdb$index_name) from rdb$indices where coalesce(rdb$system_flag, 0) = 0");
             !st.Eof(); st.Next())
            indexes.push_back(st.Column(0).AsText());
        // The names are gathered first, since each Run here reuses the statement whose rows the
        // loop above is reading.
        for (const std::string& index : indexes) st.Run("SET STATISTICS INDEX " + index);
    }
    tr.Commit();
    db.Close();
}

}  // namespace qx::bench
