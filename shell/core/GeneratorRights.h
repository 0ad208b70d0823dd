#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace qx {

struct RunContext;

// Every generator the run draws from, in either database, is read before anything is written (a draw of
// nothing, which asks the same right as any draw: USAGE, from Firebird 3), so that a user who lacks the
// right is told so first rather than after eight phases: an Error naming the user, every such generator
// of each database with its file, and the GRANTs that give them. A failure of any other kind leaves as it
// came.
void CheckGeneratorRights(RunContext& run, const std::vector<std::string>& sourceGenerators,
                          const std::filesystem::path& sourceFile, const std::vector<std::string>& targetGenerators,
                          const std::filesystem::path& targetFile);

}  // namespace qx
