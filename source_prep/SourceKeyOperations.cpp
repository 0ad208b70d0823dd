#include "db/Error.h"
#include "source_prep/SourceKeyOperations.h"

namespace qx {
void RenumberKey(RunContext&, const std::string&, const std::string&, int, int, int) { throw Error("not built yet"); }
int NextSourceId(RunContext&, const std::string&) { throw Error("not built yet"); }
void MergeReferencePair(RunContext&, const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::string&) { throw Error("not built yet"); }
}  // namespace qx
