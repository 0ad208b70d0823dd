#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void ContactsAndEvents(RunContext&) {}
}  // namespace qx
