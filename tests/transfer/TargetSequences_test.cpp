/*
 * Tests that ResetGenerator sets a table's generator to the highest key present, or to 0 for an
 * empty table, so that the next key drawn is one more. The generator is named after the table with
 * _ID added: COMP goes with COMP_ID.
 */
#include "transfer/TargetSequences.h"

#include "db/Error.h"
#include "transfer/TransferFixture.h"

namespace qx::test {
namespace {

class TargetSequences : public TransferFixture {
protected:
    // Draws for real and moves the generator on by one, unlike GeneratorValue.
    int64_t NextKey(const std::string& generator) { return run.NewDatabaseGenerators().Draw(generator, 1); }
};

TEST_F(TargetSequences, EmptyTableGivesNextKeyOne) {
    // Away from 0, so that the 0 read below must come from the reset.
    ExecTarget("set generator COMP_ID to 40");
    ResetGenerator(run, "COMP");
    EXPECT_EQ(GeneratorValue("COMP_ID"), 0);
    EXPECT_EQ(NextKey("COMP_ID"), 1);
}

TEST_F(TargetSequences, HighestKeyGivesTheNextOne) {
    ExecTarget("insert into COMP (COMP_ID) values (3)");
    ExecTarget("insert into COMP (COMP_ID) values (57)");
    ExecTarget("set generator COMP_ID to 1000");  // past the keys too: a reset moves back as well
    ResetGenerator(run, "COMP");
    EXPECT_EQ(GeneratorValue("COMP_ID"), 57);
    EXPECT_EQ(NextKey("COMP_ID"), 58);
    EXPECT_EQ(TargetKeys(run, "comp_id").Next(), 59);  // unquoted names: one generator whatever the case
}

TEST_F(TargetSequences, MissingGeneratorFails) {
    EXPECT_THROW(NextKey("NO_SUCH_GEN"), Error);
    EXPECT_THROW(ResetGenerator(run, "NO_SUCH"), Error);
}

}  // namespace
}  // namespace qx::test
