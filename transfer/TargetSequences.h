#pragma once
#include <cstdint>
#include <string>

namespace qx {

struct RunContext;

// Moves the generator of a target table (T_ID) to the table's highest key.
void ResetGenerator(RunContext& run, const std::string& targetTable);

// The keys a target generator gives one by one, handed out in the same order but drawn from the engine
// a block at a time (blocks grow from a few keys), so that a loop spends no round trip per key. Finish
// leaves the generator at the last key handed out, where drawing them one by one leaves it; nothing else
// may draw from the generator in between.
class TargetKeys {
public:
    TargetKeys(RunContext& run, const std::string& generatorName);
    int Next();
    void Finish();

private:
    RunContext& run_;
    std::string generator_;  // as the system table keeps it
    int64_t next_ = 0, last_ = 0;  // the block drawn: keys next_ to last_ are still to hand out
    int64_t block_ = 4;
    bool drawn_ = false;
};

}  // namespace qx
