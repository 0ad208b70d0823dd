#include "db/Error.h"
#include "transfer/CopyTable.h"

namespace qx {
void CopyTable(RunContext&, const std::string&, const std::string&, int, const std::string&) { throw Error("CopyTable: not built yet"); }
}  // namespace qx
