#include "transfer/TargetSequences.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "db/Encoding.h"
#include "db/Error.h"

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

TargetKeys::TargetKeys(RunContext& run, std::string generatorName) : run_(run), generator_(std::move(generatorName)) {}

int TargetKeys::Next() {
    if (!drawn_ || next_ > last_) {
        if (drawn_) block_ = std::min<int64_t>(block_ * 2, 1024);
        Statement& st = run_.sqlTempQX2;
        st.Run(fmt::format("select gen_id({}, {}) from rdb$database", generator_, block_));
        last_ = st.Column(0).AsInt64();
        next_ = last_ - block_ + 1;
        drawn_ = true;
    }
    const int64_t key = next_++;
    if (key > std::numeric_limits<int>::max() || key < std::numeric_limits<int>::min())
        throw Error(ToCp1251(fmt::format("Генератор {} дал ключ {}, который не помещается в целое число.", generator_, key)));
    return static_cast<int>(key);
}

void TargetKeys::Finish() {
    if (!drawn_ || next_ > last_) return;  // every key drawn was handed out
    run_.sqlTempQX2.Run(fmt::format("SET GENERATOR {} TO {}", generator_, next_ - 1));
    last_ = next_ - 1;
}

}  // namespace qx
