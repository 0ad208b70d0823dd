#include "db/Error.h"
#include "transfer/CopyFlatTable.h"

namespace qx {
void CopyFlatTable(RunContext&, const std::string&, const std::string&, int) { throw Error("CopyFlatTable: not built yet"); }
}  // namespace qx
