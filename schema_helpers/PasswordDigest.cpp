#include "db/Error.h"
#include "schema_helpers/PasswordDigest.h"

namespace qx {
std::string PasswordDigest(const std::string&) { throw Error("not built yet"); }
}  // namespace qx
