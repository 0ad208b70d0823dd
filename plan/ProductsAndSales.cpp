#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void ProductsAndSales(RunContext&) {}
}  // namespace qx
