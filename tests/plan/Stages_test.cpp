/*
 * Checks StagesAndTemplates, which copies stage kinds and deal stages, builds a template for each
 * pairing of deal type and stage kind, and restores the foreign key from deals to their stages.
 * The fixture prepares the state this phase expects, and each test adds its own stage kinds and
 * stages before the call.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {

namespace {

constexpr const char* kStageKeyWhere = "rdb$constraint_name = 'FK_WRK_RELATIONS_WRK_STAG'";

// The target as the deals phase leaves it: deals and deal types in, the stage key gone.
class StagesTest : public PlanFixture {
protected:
    StagesTest() {
        ExecTarget("ALTER TABLE WRK DROP CONSTRAINT FK_WRK_RELATIONS_WRK_STAG");
        // Firebird carries out the dropped constraint at commit, so this comes before the deals
        // are inserted.
        CommitTarget();
        ExecTarget("insert into WRK (WRK_ID, COMP_ID) values (1, 50)");
        ExecTarget("insert into WRK (WRK_ID, COMP_ID) values (2, 60)");
        // Type 0 is there to be left out of the templates; the other three, with a gap before 5,
        // should all get them.
        for (int type : {0, 1, 2, 5})
            ExecTarget(fmt::format("insert into WRK_TYPE (WRK_TYPE_ID, GRP_ID, WRK_TYPE_NAME, WRK_TMPL_TYPE_ID) "
                                   "values ({}, 9, 'T{}', 3)",
                                   type, type));
        CommitTarget();

        ExecSource("insert into sdelka (idsdelka, idcust) values (1, 50)");
        ExecSource("insert into sdelka (idsdelka, idcust) values (2, 60)");
    }

    void AddStageKinds() {
        ExecSource(ToCp1251("insert into etap values (1, 'Звонок')"));
        ExecSource(ToCp1251("insert into etap values (2, 'Встреча')"));
        ExecSource(ToCp1251("insert into etap values (3, 'Счет')"));
        ExecSource(ToCp1251("insert into etap values (4, 'Оплата')"));
    }
};

// Stages 20 and 23 have a fact date and get status 2, stage 21 has none and gets 1. The company is
// not part of the old stage rows: it follows from the deal, 50 for deal 1 and 60 for deal 2.
TEST_F(StagesTest, StagesArriveWithTheirStatusAndTheKeyComesBack) {
    AddStageKinds();
    ExecSource("insert into etaps (idetaps, idsdelka, idetap, iduser, datefact) values (20, 1, 1, 3, '2023-05-02')");
    ExecSource("insert into etaps (idetaps, idsdelka, idetap, iduser, datefact) values (21, 1, 2, 3, null)");
    ExecSource("insert into etaps (idetaps, idsdelka, idetap, iduser, datefact) values (22, 99, 1, 3, null)");
    ExecSource("insert into etaps (idetaps, idsdelka, idetap, iduser, datefact) values (23, 2, 3, 4, '2023-06-01')");
    // Points to a stage not yet in WRK_STAGE, which is possible only while the key is dropped.
    ExecTarget("update WRK set WRK_STAGE_ID = 21 where WRK_ID = 1");
    ExecTarget("update WRK set WRK_STAGE_ID = 23 where WRK_ID = 2");

    StagesAndTemplates(run);

    EXPECT_EQ(CountTarget("STAGE"), 4);
    EXPECT_EQ(CountTarget("STAGE", "GRP_ID = 11"), 4);  // the root group of stage kinds

    const auto stages = TargetRows("select WRK_STAGE_ID, WRK_ID, COMP_ID, STAGE_ID, WRK_STAT_ID from WRK_STAGE "
                                   "order by WRK_STAGE_ID");
    ASSERT_EQ(stages.size(), 3u);  // stage 22 belongs to a missing deal
    EXPECT_EQ(stages[0], (std::vector<std::string>{"20", "1", "50", "1", "2"}));
    EXPECT_EQ(stages[1], (std::vector<std::string>{"21", "1", "50", "2", "1"}));
    EXPECT_EQ(stages[2], (std::vector<std::string>{"23", "2", "60", "3", "2"}));

    EXPECT_EQ(CountTarget("rdb$relation_constraints", kStageKeyWhere), 1);
    EXPECT_THROW(ExecTarget("insert into WRK (WRK_ID, WRK_STAGE_ID) values (3, 999)"), Error);
    // The restored key must also clear the reference when a stage is deleted. This runs last
    // because it removes a row compared above.
    ExecTarget("delete from WRK_STAGE where WRK_STAGE_ID = 21");
    EXPECT_TRUE(TargetIsNull("select WRK_STAGE_ID from WRK where WRK_ID = 1"));
}

TEST_F(StagesTest, EveryDealTypeButZeroGetsEveryStageKind) {
    AddStageKinds();

    StagesAndTemplates(run);

    // Three deal types times four stage kinds.
    EXPECT_EQ(CountTarget("STAGE_TMPL"), 12);
    EXPECT_EQ(CountTarget("STAGE_TMPL", "WRK_TYPE_ID = 0"), 0);
    // Packs type and kind into one number, such as 503 for type 5 and kind 3, so 12 distinct
    // values mean that no pairing repeats. This holds while kind IDs stay below 100.
    EXPECT_EQ(TargetInt("select count(distinct WRK_TYPE_ID * 100 + STAGE_ID) from STAGE_TMPL"), 12);
    EXPECT_EQ(TargetInt("select count(distinct STAGE_TMPL_ID) from STAGE_TMPL"), 12);
}

// With nothing to copy the phase must still bring the key back.
TEST_F(StagesTest, NoStageKindsNoTemplates) {
    StagesAndTemplates(run);

    EXPECT_EQ(CountTarget("STAGE"), 0);
    EXPECT_EQ(CountTarget("STAGE_TMPL"), 0);
    EXPECT_EQ(CountTarget("rdb$relation_constraints", kStageKeyWhere), 1);
}

}  // namespace

}  // namespace qx::test
