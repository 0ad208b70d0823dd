#pragma once

namespace qx {

struct RunContext;

// Repairs keys and references of the old database inside the source transaction.
void SourceCleanup(RunContext& run);

}  // namespace qx
