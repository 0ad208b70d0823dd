#include "transfer/TargetSequences.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"

namespace qx {

void ResetGenerator(RunContext& run, const std::string& targetTable) {
    Statement& st = run.sqlTempQX2;
    st.Run(fmt::format("select max({0}_ID) from {0}", targetTable));
    const int64_t highest = st.Column(0).AsInt64();  // an empty table gives NULL, read as 0
    st.Close();
    // Moved by drawing the difference: SET GENERATOR needs the right to alter the generator (its
    // owner's, on Firebird 3), a draw only the right to use it, as a conversion's user has.
    run.NewDatabaseGenerators().MoveTo(AsciiUpper(targetTable) + "_ID", highest);
}

TargetKeys::TargetKeys(RunContext& run, const std::string& generatorName)
    : run_(run), generator_(AsciiUpper(generatorName)) {}

int TargetKeys::Next() {
    if (!drawn_ || next_ > last_) {
        if (drawn_) block_ = std::min<int64_t>(block_ * 2, 1024);
        last_ = run_.NewDatabaseGenerators().Draw(generator_, block_);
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
    run_.NewDatabaseGenerators().MoveTo(generator_, next_ - 1);
    last_ = next_ - 1;
}

}  // namespace qx
