#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void StagesAndTemplates(RunContext&) {}
}  // namespace qx
