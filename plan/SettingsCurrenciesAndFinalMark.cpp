#include "db/Error.h"
#include "plan/MigrationPlan.h"

namespace qx {
void SettingsCurrenciesAndFinalMark(RunContext&) {}
}  // namespace qx
