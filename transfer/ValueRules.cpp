#include "db/Error.h"
#include "transfer/ValueRules.h"

namespace qx {
std::string PlusToFlag(const std::string&) { throw Error("not built yet"); }
int PlusToPriority(const std::string&) { throw Error("not built yet"); }
Variant NullDateToDefault(const Variant&) { throw Error("not built yet"); }
}  // namespace qx
