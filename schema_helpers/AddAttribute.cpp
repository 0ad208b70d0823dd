#include "db/Error.h"
#include "schema_helpers/AddAttribute.h"

namespace qx {
void AddAttribute(Statement&, RunReporter&, const std::string&, int, std::string&) { throw Error("not built yet"); }
void InsertFldRow(Statement&, const FldRow&) { throw Error("not built yet"); }
}  // namespace qx
