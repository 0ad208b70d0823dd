#include "transfer/TargetSequences.h"

#include <fmt/format.h>

#include "run/RunContext.h"

namespace qx {

void ResetGenerator(RunContext& run, const std::string& targetTable) {
    Statement& st = run.sqlTempQX2;
    st.Run(fmt::format("select max({0}_ID) from {0}", targetTable));
    const int highest = st.Column(0).AsInteger();  // an empty table gives NULL, read as 0
    st.Run(fmt::format("SET GENERATOR {}_ID TO {}", targetTable, highest));
}

int NextTargetId(RunContext& run, const std::string& generatorName) {
    Statement& st = run.sqlTempQX2;
    st.Run(fmt::format("select gen_id({}, 1) from rdb$database", generatorName));
    return st.Column(0).AsInteger();
}

}  // namespace qx
