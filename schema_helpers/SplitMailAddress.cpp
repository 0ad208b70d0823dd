#include "db/Error.h"
#include "schema_helpers/SplitMailAddress.h"

namespace qx {
MailAddress SplitMailAddress(const std::string&) { throw Error("not built yet"); }
}  // namespace qx
