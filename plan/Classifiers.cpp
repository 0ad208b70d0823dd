#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void Classifiers(RunContext&) {}
}  // namespace qx
