#include "db/Error.h"
#include "source_prep/SourceCleanup.h"

namespace qx {
void SourceCleanup(RunContext&) {}
}  // namespace qx
