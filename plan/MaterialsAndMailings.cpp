#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void MaterialsAndMailings(RunContext&) {}
}  // namespace qx
