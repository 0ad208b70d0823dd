#pragma once
#include <filesystem>

#include "shell/core/RunSettings.h"
#include "shell/core/SourceGenerators.h"

namespace qx {

struct RunContext;

// The run's end on the old database's generators, after its rollback and while the old database is
// still attached: what the run's own moves explain goes back; every generator that does not stand
// where the run found it is named in the report's warnings with its value before and now and why it
// was left, and report.sourceAsFound says whether all of them stand as found.
void PutBackSourceGenerators(const SourceGenerators& found, RunContext& run, const RunSettings& settings,
                             const std::filesystem::path& sourceFile);

}  // namespace qx
