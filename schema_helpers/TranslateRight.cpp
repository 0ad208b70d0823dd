#include "db/Error.h"
#include "schema_helpers/TranslateRight.h"

namespace qx {
int TranslateRight(int, std::vector<int>& grants) { grants.clear(); return 0; }
}  // namespace qx
