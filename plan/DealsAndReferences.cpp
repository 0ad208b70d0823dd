#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void DealsAndReferences(RunContext&) {}
}  // namespace qx
