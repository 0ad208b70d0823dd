#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void CompaniesAndCustomFields(RunContext&) {}
}  // namespace qx
