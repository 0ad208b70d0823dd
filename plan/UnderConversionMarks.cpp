/*
 * Overwrites every row of ver, but in main only the MinorVersion row, as text.
 */
#include "plan/UnderConversionMarks.h"

#include "run/RunContext.h"

namespace qx {

void WriteUnderConversionMarks(RunContext& run) {
    run.sql11.Run("update ver set ver = -1");
    run.sql21.Run("update main set main_value = '-1' where main_name = 'MinorVersion'");
}

}  // namespace qx
