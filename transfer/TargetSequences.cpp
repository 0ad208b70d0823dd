#include "transfer/TargetSequences.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "db/Encoding.h"
#include "db/Error.h"

#include "run/RunContext.h"

namespace qx {

namespace {

// Moves a generator to `value` by drawing the difference: where SET GENERATOR needs the right to alter
// the generator (its owner's, on Firebird 3), a draw needs only the right to use it, as a conversion's
// user has. One statement reads and moves it.
void MoveGenerator(Statement& st, const std::string& generator, int64_t value) {
    st.Run(fmt::format("select gen_id({0}, {1} - gen_id({0}, 0)) from rdb$database", generator, value));
    const int64_t now = st.Column(0).AsInt64();
    st.Close();
    if (now != value)
        throw Error(ToCp1251(fmt::format("Генератор {} новой базы данных встал на {} вместо {}.", generator, now, value)));
}

}  // namespace

void ResetGenerator(RunContext& run, const std::string& targetTable) {
    Statement& st = run.sqlTempQX2;
    st.Run(fmt::format("select max({0}_ID) from {0}", targetTable));
    const int highest = st.Column(0).AsInteger();  // an empty table gives NULL, read as 0
    MoveGenerator(st, targetTable + "_ID", highest);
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
    MoveGenerator(run_.sqlTempQX2, generator_, next_ - 1);
    last_ = next_ - 1;
}

}  // namespace qx
