#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void PaymentsRatesAndDocuments(RunContext&) {}
}  // namespace qx
