/*
 * Runs UsersAndRights on a small source database and reads the target tables back with SQL. The
 * fixture fills otdel and users before each test; a test may add rows to prava through Right, and
 * only then makes the one call that does the copying, so the source has to be complete by that
 * point. Afterwards USR, GRP and grants are compared with rows written out as strings. Cyrillic
 * text goes in and is compared as Windows-1251 bytes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class UsersAndRightsTest : public PlanFixture {
protected:
    // The three users differ in what they lack: user 1 has everything, user 2 has a null password
    // and a null email, user 3 has an empty password. Users 1 and 3 share a department.
    void SetUp() override {
        ExecSource(ToCp1251("insert into otdel (idotdel, otdel) values (1, 'Продажи')"));
        ExecSource(ToCp1251("insert into otdel (idotdel, otdel) values (2, 'Бухгалтерия')"));
        ExecSource(ToCp1251("insert into users (iduser, idotdel, name, pass, email) "
                            "values (1, 1, 'Иванов', 'secret', 'ivanov@firma.ru')"));
        ExecSource(ToCp1251("insert into users (iduser, idotdel, name, pass, email) "
                            "values (2, 2, 'Петрова', null, null)"));
        ExecSource(ToCp1251("insert into users (iduser, idotdel, name, pass, email) "
                            "values (3, 1, 'Андреев', '', 'a@firma.ru')"));
    }

    // Inserts without looking whether the user exists or already has the code; the tests below
    // need both a doubled right and a user without a row in users.
    void Right(int user, int code) {
        ExecSource("insert into prava (iduser, idpravo) values (" + std::to_string(user) + ", " +
                   std::to_string(code) + ")");
    }

    // Sorted, so the expected list must be written in rising order. A grant given twice comes back
    // as two rows and fails the comparison.
    Rows GrantsOf(int user) {
        return TargetRows("select GRANT_ID from grants where USR_ID = " + std::to_string(user) +
                          " order by GRANT_ID");
    }
};

// Shapes plain numbers like a one-column query result: {2, 8} becomes {{"2"}, {"8"}}.
Rows Column(std::vector<int> values) {
    Rows rows;
    for (int v : values) rows.push_back({std::to_string(v)});
    return rows;
}

TEST_F(UsersAndRightsTest, DepartmentsBecomeGroupsAndUsersKeepTheirKeysWithDigests) {
    UsersAndRights(run);

    const Rows users = TargetRows(
        "select u.USR_ID, u.USR_NAME, u.USR_PASS, u.USR_EMAIL, g.GRP_NAME, g.OBJ_ID "
        "from USR u join GRP g on g.GRP_ID = u.GRP_ID order by u.USR_ID");
    // The MD5 of no bytes at all, in the upper-case hex that USR_PASS holds. A null password and
    // an empty one both end as this value.
    const std::string md5Empty = "D41D8CD98F00B204E9800998ECF8427E";
    const Rows expected = {
        {"1", ToCp1251("Иванов"), "5EBE2294ECD0E0F08EAB7690D2A6EE69", "ivanov@firma.ru", ToCp1251("Продажи"), "25"},
        {"2", ToCp1251("Петрова"), md5Empty, "<null>", ToCp1251("Бухгалтерия"), "25"},
        {"3", ToCp1251("Андреев"), md5Empty, "a@firma.ru", ToCp1251("Продажи"), "25"},
    };
    EXPECT_EQ(users, expected);
    // The join above shows a group once for each of its users, so a surplus group without users
    // would only be noticed by this count.
    EXPECT_EQ(CountTarget("GRP", "OBJ_ID = 25 and GRP_LFT > 1"), 2);
}

TEST_F(UsersAndRightsTest, EachDistinctRightGivesItsGrantsOnceAndEveryUserGetsGrantEight) {
    Right(1, 1044);
    Right(1, 1044);  // the same right twice
    Right(1, 1033);
    Right(2, 1046);
    Right(2, 1005);  // a code the new edition has no grant for
    Right(9, 1045);  // a user who is not copied keeps the grants of his old key

    UsersAndRights(run);

    // Codes 1044 and 1033 together give 22 grants and 8 is the one on top; the second 1044 adds
    // nothing.
    EXPECT_EQ(GrantsOf(1), Column({3, 7, 8, 10500, 10520, 10560, 10600, 10620, 10660, 10680, 10700, 10720, 10740,
                                   10760, 10780, 10800, 10820, 10840, 10860, 10980, 16820, 16860, 17720}));
    EXPECT_EQ(GrantsOf(2), Column({2, 8}));
    EXPECT_EQ(GrantsOf(3), Column({8}));
    // User 9 has no row in USR, so he gets grant 11 from code 1045 but not grant 8, which the
    // count below confirms.
    EXPECT_EQ(GrantsOf(9), Column({11}));
    EXPECT_EQ(CountTarget("grants", "GRANT_ID = 8"), CountTarget("USR"));
}

TEST_F(UsersAndRightsTest, WithoutOldRightsOnlyGrantEightIsGiven) {
    UsersAndRights(run);

    EXPECT_EQ(TargetRows("select USR_ID, GRANT_ID from grants order by USR_ID"),
              (Rows{{"1", "8"}, {"2", "8"}, {"3", "8"}}));
}

}  // namespace
}  // namespace qx::test
