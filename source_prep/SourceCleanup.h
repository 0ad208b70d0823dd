#pragma once
#include <string>
#include <vector>

namespace qx {

// Every generator of the old database the clean-up reads or draws from, as the system table keeps it.
const std::vector<std::string>& SourceCleanupGenerators();

struct RunContext;

// Repairs keys and references of the old database inside the source transaction.
void SourceCleanup(RunContext& run);

}  // namespace qx
