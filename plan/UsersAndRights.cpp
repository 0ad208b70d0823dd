#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void UsersAndRights(RunContext&) {}
}  // namespace qx
