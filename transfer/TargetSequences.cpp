#include "db/Error.h"
#include "transfer/TargetSequences.h"

namespace qx {
void ResetGenerator(RunContext&, const std::string&) { throw Error("ResetGenerator: not built yet"); }
int NextTargetId(RunContext&, const std::string&) { throw Error("NextTargetId: not built yet"); }
}  // namespace qx
