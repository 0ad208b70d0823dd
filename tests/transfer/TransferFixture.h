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

    // XROW, a source table with a column of every name the copies' column rules know, and XROWT,
    // a target table with key XROWT_ID, its generator and a column for each.
    void MakeRowTables();
    // XPAR(IDP, PNAME) parents and XCHILD(IDC, IDP, CNAME, PASS, REKLAMA2, SEGMENTT2) children on the
    // source; XCL with key XCL_ID, its generator, GRP_ID and a column for each on the target.
    void MakeGroupTables();
};

}  // namespace qx::test
