/*
 * Checks how shared and personal client lists of the old database become lists, groups and company
 * links in the new one. Each test starts with the two shared lists that the constructor loads, and
 * calls AddPersonalLists before ClientListsAndLinks if it wants personal ones too. Shared lists go
 * into group 1, personal lists into one new group for each owner.
 */
#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {

namespace {

class ClientListsTest : public PlanFixture {
protected:
    // The rows of gr_kl pair a list with a client. The pair (1, 100) stands twice, so four rows
    // hold three different members.
    ClientListsTest() {
        ExecSource("insert into grklient values (1, 'VIP')");
        ExecSource(ToCp1251("insert into grklient values (2, 'Дилеры')"));
        ExecSource("insert into gr_kl values (1, 100)");
        ExecSource("insert into gr_kl values (1, 100)");
        ExecSource("insert into gr_kl values (1, 101)");
        ExecSource("insert into gr_kl values (2, 102)");
    }

    // User 5 owns two lists, the second of them without members, and user 7 owns one. The pair
    // (1001, 100) is repeated to contrast with the shared duplicate.
    void AddPersonalLists() {
        ExecSource(ToCp1251("insert into locgrkl values (1001, 5, 'Мои')"));
        ExecSource(ToCp1251("insert into locgrkl values (1002, 5, 'Звонки')"));
        ExecSource(ToCp1251("insert into locgrkl values (1003, 7, 'Проекты')"));
        ExecSource("insert into loc_kl values (1001, 100)");
        ExecSource("insert into loc_kl values (1001, 100)");
        ExecSource("insert into loc_kl values (1003, 103)");
        ExecSource("insert into loc_kl values (1999, 104)");  // a list that is not there
    }
};

TEST_F(ClientListsTest, OnePersonalGroupPerOwnerHoldingAllTheirLists) {
    AddPersonalLists();

    ClientListsAndLinks(run);

    // Group 1 is left out because it holds the shared lists. The new groups get generated ids, so
    // the checks below take them from these rows.
    const auto groups = TargetRows("select USR_GRP_ID, USR_ID, OBJ_ID, USR_GRP_NAME, USR_GRP_LFT, USR_GRP_RGT "
                                   "from USR_GRP where USR_GRP_ID <> 1 order by USR_GRP_ID");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0][1], "5");
    EXPECT_EQ(groups[1][1], "7");
    for (const auto& g : groups) {
        EXPECT_EQ(g[2], "1");
        EXPECT_EQ(ToUtf8(g[3]), "Личные группы компаний");
        EXPECT_EQ(g[4], "1");
        EXPECT_EQ(g[5], "2");
    }

    const auto lists = TargetRows("select USR_LST_ID, USR_GRP_ID from USR_LST order by USR_LST_ID");
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[0], (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(lists[1], (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(lists[2], (std::vector<std::string>{"1001", groups[0][0]}));
    EXPECT_EQ(lists[3], (std::vector<std::string>{"1002", groups[0][0]}));
    EXPECT_EQ(lists[4], (std::vector<std::string>{"1003", groups[1][0]}));
    // The run ends up holding the group made last, that of user 7.
    EXPECT_EQ(std::to_string(run.CurrentUserGroupId), groups[1][0]);
}

TEST_F(ClientListsTest, MembersAreCompanyLinksAndSharedDuplicatesCountOnce) {
    AddPersonalLists();

    ClientListsAndLinks(run);

    // Three shared links (100 and 101 in list 1, 102 in list 2) and three personal ones (100 twice
    // in list 1001, 103 in list 1003). Client 104 is dropped because list 1999 does not exist.
    EXPECT_EQ(CountTarget("USR_LNK"), 6);
    EXPECT_EQ(CountTarget("USR_LNK", "OBJ_ID = 1"), 6);
    EXPECT_EQ(CountTarget("USR_LNK", "USR_LST_ID = 1 and REC_ID = 100"), 1);
    EXPECT_EQ(CountTarget("USR_LNK", "USR_LST_ID < 1000 and USR_ID is null"), 3);
    EXPECT_EQ(CountTarget("USR_LNK", "USR_LST_ID = 1001 and REC_ID = 100 and USR_ID = 5"), 2);
    EXPECT_EQ(CountTarget("USR_LNK", "USR_LST_ID = 1003 and USR_ID = 7"), 1);
    EXPECT_EQ(CountTarget("USR_LNK", "REC_ID = 104"), 0);
}

TEST_F(ClientListsTest, WithoutPersonalListsNoGroupIsMade) {
    ExecTarget("insert into GRP (GRP_ID, OBJ_ID, GRP_NAME, GRP_LFT, GRP_RGT) values (500, 43, 'x', 2, 3)");

    ClientListsAndLinks(run);

    EXPECT_EQ(CountTarget("USR_GRP"), 1);
    EXPECT_EQ(CountTarget("USR_LST", "USR_GRP_ID = 1"), 2);
    EXPECT_EQ(run.CurrentUserGroupId, 1);
    // The generator must reach the highest group id present, 500, even when no personal group is
    // made.
    EXPECT_EQ(TargetInt("select gen_id(GRP_ID, 0) from rdb$database"), 500);
}

}  // namespace

}  // namespace qx::test
