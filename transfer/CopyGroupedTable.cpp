#include "db/Error.h"
#include "transfer/CopyGroupedTable.h"

namespace qx {
void CopyGroupedTable(RunContext&, const std::string&, const std::string&, const std::string&, int, const std::string&,
                      const std::string&, const std::string&) { throw Error("CopyGroupedTable: not built yet"); }
int GetRootGrp(RunContext&, int) { throw Error("GetRootGrp: not built yet"); }
void AttachToRootGrp(RunContext&, const std::string&, const std::string&, int) { throw Error("AttachToRootGrp: not built yet"); }
}  // namespace qx
