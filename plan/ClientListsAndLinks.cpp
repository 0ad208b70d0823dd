#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void ClientListsAndLinks(RunContext&) {}
}  // namespace qx
