/*
 * Checks the phase that moves deals together with what they refer to: reasons for starting and
 * failing, deal types and contracts. The constructor fills the old database with three deals that
 * differ in stages, names and reasons, and the tests run the phase once and query the new tables
 * by the old keys. Deals are written with stage keys before any stage row exists, which works only
 * because the phase first drops the foreign key between them. The last test takes that key away
 * beforehand, on a fixture without these deals, to see the phase stop.
 */
#include <string>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {

namespace {

// Picks the one foreign key out of the system table of constraints; the stage key test counts it
// before and after the phase.
constexpr const char* kStageKeyWhere = "rdb$constraint_name = 'FK_WRK_RELATIONS_WRK_STAG'";

// The rows go in from the constructor, which is possible because the base fixture is already built
// by then. The framework builds a new object for every test, so no test sees what another one
// changed.
class DealsTest : public PlanFixture {
protected:
    // Deal 1 stands at stage kind 1 and went through kind 1 twice (stages 10 and 11) and kind 2
    // once; deal 2 stands at kind 1 without any stage row; deal 3 has no stage kind.
    DealsTest() {
        ExecSource(ToCp1251("insert into prichina values (0, '*не указано*')"));
        ExecSource(ToCp1251("insert into prichina values (1, 'Реклама')"));
        ExecSource(ToCp1251("insert into prichina values (2, 'Пустая группа')"));
        // The text of reason 0 is deliberately arbitrary: the new row must be called '*не
        // указано*' whatever stands here.
        ExecSource(ToCp1251("insert into prichina2 values (0, 0, 'что угодно')"));
        ExecSource(ToCp1251("insert into prichina2 values (5, 1, 'Газета')"));
        ExecSource(ToCp1251("insert into otkaz values (0, '*не указано*')"));
        ExecSource("insert into otkaz values (3, null)");
        ExecSource(ToCp1251("insert into sdelkatype values (0, '*не указано*')"));
        ExecSource(ToCp1251("insert into sdelkatype values (1, 'Продажа')"));
        ExecSource(ToCp1251("insert into sdelkatype values (7, 'Сервис')"));
        // The contract's name in the new database is taken from note, not from dognumber, so the
        // two differ here.
        ExecSource(ToCp1251("insert into dog (iddog, idcust, iduser, dognumber, note, skidka) "
                            "values (4, 20, 1, 'Д-17', 'Договор поставки', 5)"));
        ExecSource("insert into etap values (1, 'Call')");
        ExecSource("insert into etap values (2, 'Invoice')");
        // Stage 12 has the highest key of deal 1 but the wrong kind, so picking simply the last
        // stage would be noticed. Stage 13 belongs to deal 3, which has no current kind and so
        // must not take it.
        ExecSource("insert into etaps (idetaps, idsdelka, idetap) values (10, 1, 1)");
        ExecSource("insert into etaps (idetaps, idsdelka, idetap) values (11, 1, 1)");
        ExecSource("insert into etaps (idetaps, idsdelka, idetap) values (12, 1, 2)");
        ExecSource("insert into etaps (idetaps, idsdelka, idetap) values (13, 3, 1)");
        ExecSource(ToCp1251("insert into sdelka (idsdelka, idcust, iduser, name, idetap, idotkaz, idprichina2, "
                            "idsdelkatype, iddog) values (1, 20, 1, '" + Name80() + "', 1, null, null, 1, 4)"));
        // Deal 2 has the reasons that deal 1 lacks, and no name, so between them the two rows
        // cover both the filled and the empty case of these columns.
        ExecSource("insert into sdelka (idsdelka, idcust, iduser, name, idetap, idotkaz, idprichina2) "
                   "values (2, 20, 1, null, 1, 3, 5)");
        ExecSource("insert into sdelka (idsdelka, idcust, iduser, name, idetap) values (3, 21, 1, 'Short', null)");
    }

    // Eight letters, a digit and an X make 10 characters, and eight rounds make 80. The changing
    // digit shows where a cut fell: the first 50 characters end in "4X".
    static std::string Name80() {
        std::string name;
        for (int i = 0; i < 8; ++i) name += "Поставка" + std::to_string(i) + "X";  // 10 characters each
        return name;
    }
};

// Deal 1 stands at kind 1, which leaves stages 10 and 11, and the higher key wins. Deal 2 has a
// kind but no stage row, and deal 3 a stage row but no kind; both end with NULL.
TEST_F(DealsTest, DealTakesTheLatestStageOfItsCurrentKindOrNone) {
    DealsAndReferences(run);

    EXPECT_EQ(TargetInt("select WRK_STAGE_ID from WRK where WRK_ID = 1"), 11);
    EXPECT_TRUE(TargetIsNull("select WRK_STAGE_ID from WRK where WRK_ID = 2"));
    EXPECT_TRUE(TargetIsNull("select WRK_STAGE_ID from WRK where WRK_ID = 3"));
    EXPECT_EQ(CountTarget("WRK"), 3);
}

TEST_F(DealsTest, NamesAreCutAndMissingReasonsBecomeZero) {
    DealsAndReferences(run);

    // The cut is made on the CP1251 text, where a character is one byte, so 50 bytes are 50
    // characters. Cutting the UTF-8 form would count each Cyrillic letter twice.
    EXPECT_EQ(ToUtf8(TargetText("select WRK_NAME from WRK where WRK_ID = 1")), ToUtf8(ToCp1251(Name80()).substr(0, 50)));
    EXPECT_FALSE(TargetIsNull("select WRK_NAME from WRK where WRK_ID = 2"));
    EXPECT_EQ(TargetText("select WRK_NAME from WRK where WRK_ID = 2"), "");

    // The value and the NULL check go together, so that a NULL cannot pass for 0 should reading it
    // as a number give 0.
    EXPECT_EQ(TargetInt("select WRK_COUS_FAIL_ID from WRK where WRK_ID = 1"), 0);
    EXPECT_FALSE(TargetIsNull("select WRK_COUS_FAIL_ID from WRK where WRK_ID = 1"));
    EXPECT_EQ(TargetInt("select WRK_COUS_BEG_ID from WRK where WRK_ID = 1"), 0);
    EXPECT_FALSE(TargetIsNull("select WRK_COUS_BEG_ID from WRK where WRK_ID = 1"));
    EXPECT_EQ(TargetInt("select WRK_COUS_FAIL_ID from WRK where WRK_ID = 2"), 3);
    EXPECT_EQ(TargetInt("select WRK_COUS_BEG_ID from WRK where WRK_ID = 2"), 5);
    EXPECT_EQ(TargetInt("select DOGOV_ID from WRK where WRK_ID = 1"), 4);
    EXPECT_EQ(TargetInt("select WRK_TYPE_ID from WRK where WRK_ID = 1"), 1);
}

TEST_F(DealsTest, ReferencesArriveUnderTheirKeys) {
    DealsAndReferences(run);

    // Reason groups: the empty group still becomes a group; reason 0 sits in the root group.
    EXPECT_EQ(CountTarget("GRP", "OBJ_ID = 39"), 4);
    EXPECT_EQ(ToUtf8(TargetText("select WRK_COUS_BEG_NAME from WRK_COUS_BEG where WRK_COUS_BEG_ID = 0")), "*не указано*");
    // The root group is recognised by its GRP_LFT of 1, so the test does not depend on the key it
    // was given.
    EXPECT_EQ(TargetInt("select GRP_LFT from GRP g join WRK_COUS_BEG r on r.GRP_ID = g.GRP_ID "
                        "where r.WRK_COUS_BEG_ID = 0"),
              1);
    // Reason 5 belonged to old group 1. The join checks this by the group's name, leaving the
    // phase free to number the groups anew.
    EXPECT_EQ(ToUtf8(TargetText("select GRP_NAME from GRP g join WRK_COUS_BEG r on r.GRP_ID = g.GRP_ID "
                                "where r.WRK_COUS_BEG_ID = 5")),
              "Реклама");

    EXPECT_FALSE(TargetIsNull("select WRK_COUS_FAIL_NAME from WRK_COUS_FAIL where WRK_COUS_FAIL_ID = 3"));
    EXPECT_EQ(TargetText("select WRK_COUS_FAIL_NAME from WRK_COUS_FAIL where WRK_COUS_FAIL_ID = 3"), "");

    // Types 0, 1 and 7 arrive; equal counts with and without the condition mean that no type has
    // another WRK_TMPL_TYPE_ID.
    EXPECT_EQ(CountTarget("WRK_TYPE"), 3);
    EXPECT_EQ(CountTarget("WRK_TYPE", "WRK_TMPL_TYPE_ID = 3"), 3);

    EXPECT_EQ(ToUtf8(TargetText("select DOGOV_NAME from DOGOV where DOGOV_ID = 4")), "Договор поставки");
    EXPECT_EQ(TargetInt("select COMP_ID from DOGOV where DOGOV_ID = 4"), 20);
}

TEST_F(DealsTest, StageKeyIsGoneSoDealsMayPointAtStagesNotYetCopied) {
    // Without this check the zero after the phase would prove nothing, as the key might never have
    // been there.
    ASSERT_EQ(CountTarget("rdb$relation_constraints", kStageKeyWhere), 1);

    DealsAndReferences(run);

    EXPECT_EQ(CountTarget("rdb$relation_constraints", kStageKeyWhere), 0);
    // No stage has been copied, yet deal 1 already holds stage 11; with the foreign key still in
    // place that row would be refused.
    EXPECT_EQ(CountTarget("WRK_STAGE"), 0);
    EXPECT_EQ(CountTarget("WRK", "WRK_STAGE_ID is not null"), 1);
    EXPECT_TRUE(run.tr2.IsActive());
}

using DealsWithoutStageKeyTest = PlanFixture;

// The constraint is removed and committed first, so the phase's own drop finds nothing to remove.
// That error has to reach the caller instead of being passed over.
TEST_F(DealsWithoutStageKeyTest, RunStopsAtTheDrop) {
    ExecTarget("ALTER TABLE WRK DROP CONSTRAINT FK_WRK_RELATIONS_WRK_STAG");
    CommitTarget();

    EXPECT_THROW(DealsAndReferences(run), Error);
    EXPECT_EQ(CountTarget("WRK"), 0);
}

}  // namespace

}  // namespace qx::test
