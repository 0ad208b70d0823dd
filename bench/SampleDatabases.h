#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "db/Connection.h"

namespace qx::bench {

// The embedded engine's connection to a file of the benchmark.
ConnectionParams LocalDatabase(const std::filesystem::path& file, const std::string& lc_ctype, int dialect);
ConnectionParams LocalSource(const std::filesystem::path& file);  // WIN1251, dialect 1
ConnectionParams LocalTarget(const std::filesystem::path& file);  // no character set, dialect 3

// folder/name, its folder made; throws Error when the file is there already, since every run starts afresh.
std::filesystem::path NewDatabaseFile(const std::filesystem::path& folder, const char* name);
// Throws the same Error when the file or folder is there already.
void RequireAbsent(const std::filesystem::path& path);

// The old database filled by the sample generator, or copied from the cache folder (when given) where an
// earlier run of the same scale and seed left it. Returns the rows per source table.
std::map<std::string, int64_t> MakeSampleSource(const std::filesystem::path& file, int scale, uint32_t seed,
                                                const std::filesystem::path& cacheFolder);

// A fresh target from the project's schema script, with its initial rows.
void MakeFreshTarget(const std::filesystem::path& file);

// Recomputes the selectivity of every index of the database, as a restore from backup does.
void RecomputeIndexStatistics(const ConnectionParams& params);

}  // namespace qx::bench
