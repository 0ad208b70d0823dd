#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "plan/PlanFixture.h"

namespace qx::test {

// A source and a target as the run has them, plus what the engine's tests keep doing:
// tables of their own (DDL is made durable at once, as the engine only sees committed metadata),
// a column map, and generator values read without drawing.
class TransferFixture : public PlanFixture {
protected:
    void SourceDdl(std::string_view sql);
    void TargetDdl(std::string_view sql);

    void SetMap(std::initializer_list<std::pair<const char*, const char*>> pairs);

    // The generator's current value; the next key drawn is one more.
    int64_t GeneratorValue(std::string_view generator);
};

}  // namespace qx::test
