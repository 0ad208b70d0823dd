#include "source_prep/SourceKeyOperations.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "source_prep/SourceFixture.h"

namespace qx::test {
namespace {

using Texts = std::vector<std::string>;

class RenumberKeyTest : public SourceFixture {};

struct RenumberCase {
    const char* name;
    std::vector<int> before;  // deal type keys of the deals, in deal order
    Texts after;
};

TEST_F(RenumberKeyTest, MovesKeyOneToTheFreshKeyThenKeyZeroToOne) {
    const RenumberCase cases[] = {
        {"zero and one", {0, 1, 2, 0}, {"1", "57", "2", "1"}},
        {"no one", {0, 2}, {"1", "2"}},
        {"no zero", {1, 2}, {"57", "2"}},
        {"neither", {2, 3}, {"2", "3"}},
    };
    for (const RenumberCase& c : cases) {
        SCOPED_TRACE(c.name);
        Exec("delete from sdelka");
        for (size_t i = 0; i < c.before.size(); ++i)
            Exec("insert into sdelka (idsdelka, idsdelkatype) values (" + std::to_string(i + 1) + ", " +
                 std::to_string(c.before[i]) + ")");
        RenumberKey(run, "sdelka", "idsdelkatype", 0, 1, 57);
        EXPECT_EQ(Rows("select idsdelkatype from sdelka order by idsdelka"), c.after);
    }
}

TEST_F(RenumberKeyTest, UserReferencesThatMatchNoUserFallBackToOne) {
    Exec("insert into users (iduser, name) values (0, 'admin')");
    Exec("insert into users (iduser, name) values (1, 'first')");
    Exec("insert into users (iduser, name) values (2, 'second')");
    // users 0, 1, 2, a user that never existed, no user
    Exec("insert into customer (idcust, iduser) values (1, 0)");
    Exec("insert into customer (idcust, iduser) values (2, 1)");
    Exec("insert into customer (idcust, iduser) values (3, 2)");
    Exec("insert into customer (idcust, iduser) values (4, 9)");
    Exec("insert into customer (idcust, iduser) values (5, null)");

    RenumberKey(run, "users", "iduser", 0, 1, 40);
    RenumberKey(run, "customer", "iduser", 0, 1, 40);

    EXPECT_EQ(Rows("select iduser from users order by iduser"), (Texts{"1", "2", "40"}));
    EXPECT_EQ(Rows("select iduser from customer order by idcust"), (Texts{"1", "40", "2", "1", "1"}));
}

// The fallback to user 1 runs only for iduser, so spelt, on a table other than users.
TEST_F(RenumberKeyTest, FallbackToUserOneOnlyForIduserOfAnotherTable) {
    struct Case {
        const char* name;
        const char* table;
        const char* column;
        const char* lastStatement;  // the statement run last: the fallback, or the move of key 0
        const char* rows;           // a query of the table after the call
        Texts after;
    };
    const Case cases[] = {
        {"users itself", "users", "iduser", "update users set iduser = 1 where iduser = 0",
         "select iduser from users order by iduser", {"1"}},
        {"another column", "customer", "idregion", "update customer set idregion = 1 where idregion = 0",
         "select iduser, idregion from customer", {"9|1"}},
        {"another spelling", "customer", "IDUSER", "update customer set IDUSER = 1 where IDUSER = 0",
         "select iduser, idregion from customer", {"9|0"}},
        {"another table", "dog", "iduser",
         "update dog t set t.iduser = 1 where not exists (select * from users where iduser = t.iduser)",
         "select iduser from dog", {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"users", "customer", "dog"}) Exec(std::string("delete from ") + table);
        Exec("insert into users (iduser) values (0)");
        Exec("insert into customer (idcust, iduser, idregion) values (1, 9, 0)");  // user 9 does not exist
        Exec("insert into dog (iddog, iduser) values (1, 9)");

        RenumberKey(run, c.table, c.column, 0, 1, 40);

        EXPECT_EQ(run.sql11.Text(), c.lastStatement);
        EXPECT_EQ(Rows(c.rows), c.after);
    }
}

class NextSourceIdTest : public SourceFixture {};

TEST_F(NextSourceIdTest, TwoDrawsGiveConsecutiveValues) {
    Exec("set generator idusers to 41");
    const int first = NextSourceId(run, "idusers");
    const int second = NextSourceId(run, "idusers");
    EXPECT_EQ(first, 42);
    EXPECT_EQ(second, 43);
}

TEST_F(NextSourceIdTest, AGeneratorBelowTheTablesKeysIsTakenPastThem) {
    for (int id : {2, 5, 8}) Exec("insert into users (iduser) values (" + std::to_string(id) + ")");
    struct Case {
        int generator;
        int expected;
    };
    // Lagging: the key after the highest; sound: the generator's next value, as without the table.
    for (const Case& c : {Case{3, 9}, Case{8, 9}, Case{20, 21}}) {
        Exec("set generator idusers to " + std::to_string(c.generator));
        EXPECT_EQ(NextSourceId(run, "idusers", "users", "iduser"), c.expected) << c.generator;
        EXPECT_EQ(Int("select gen_id(idusers, 0) from rdb$database"), c.expected);
    }
}

TEST_F(NextSourceIdTest, MissingGeneratorFails) {
    EXPECT_THROW(NextSourceId(run, "no_such_generator"), Error);
}

class MergeReferencePairTest : public SourceFixture {
protected:
    void Merge() { MergeReferencePair(run, "region", "idregion", "country", "idcountry", "customer"); }
    void Country(int id) { Exec("insert into country (idcountry, country) values (" + std::to_string(id) + ", 'c')"); }
    void Region(int id, int country) {
        Exec("insert into region (idregion, idcountry, region) values (" + std::to_string(id) + ", " +
             std::to_string(country) + ", 'r')");
    }
    void Company(int id, int country, int region) {
        Exec("insert into customer (idcust, idcountry, idregion) values (" + std::to_string(id) + ", " +
             std::to_string(country) + ", " + std::to_string(region) + ")");
    }
    Texts Regions() { return Rows("select idregion, idcountry, region from region order by idregion"); }
    Texts Companies() { return Rows("select idcust, idcountry, idregion from customer order by idcust"); }
};

TEST_F(MergeReferencePairTest, NothingToDoWithoutChildZero) {
    Country(1);
    Region(5, 1);
    Company(1, 1, 5);
    Merge();
    EXPECT_EQ(Regions(), (Texts{"5|1|r"}));
    EXPECT_EQ(Companies(), (Texts{"1|1|5"}));
    // The insert found nothing, so the update of the companies never ran.
    EXPECT_EQ(run.report.cleanup.count("customer"), 0u);
}

TEST_F(MergeReferencePairTest, ReferrersOfOneParentShareOneNewChildAboveTheHighestKey) {
    Exec("set generator idregion to 0");  // behind the keys in use
    Country(1);
    Country(2);
    Region(5, 1);
    Region(7, 2);
    Company(1, 1, 0);
    Company(2, 1, 0);
    Company(3, 2, 7);
    Merge();
    EXPECT_EQ(Regions(), (Texts{"5|1|r", "7|2|r", "8|1|не указано"}));
    EXPECT_EQ(Companies(), (Texts{"1|1|8", "2|1|8", "3|2|7"}));
}

// A generator above the keys in use (a rolled-back insert, a deleted top row) is never moved down: other
// programs attached to the old database may hold the keys below it. The new child comes above it.
TEST_F(MergeReferencePairTest, AGeneratorAboveTheKeysIsNeverMovedDown) {
    Exec("set generator idregion to 20");
    Country(1);
    Region(5, 1);
    Company(1, 1, 0);
    Merge();
    EXPECT_EQ(Regions(), (Texts{"5|1|r", "21|1|не указано"}));
    EXPECT_EQ(Companies(), (Texts{"1|1|21"}));
    EXPECT_EQ(Int("select gen_id(idregion, 0) from rdb$database"), 21);
    const GeneratorMoves::Span& span = run.sourceGeneratorMoves.Spans().at("IDREGION");
    EXPECT_EQ(span.first, 20);
    EXPECT_EQ(span.last, 21);
    EXPECT_TRUE(span.unbroken);
}

TEST_F(MergeReferencePairTest, StatementsAreBuiltLineByLine) {
    Country(1);
    Company(1, 1, 0);
    Merge();
    EXPECT_EQ(ToUtf8(run.sql11.Text()),
              "update customer c\r\n"
              "set c.idregion = (select max(idregion) from region where idcountry = c.idcountry)\r\n"
              "where c.idcountry <> 0 and c.idregion = 0");
}

TEST_F(MergeReferencePairTest, ParentZeroIsNeverChanged) {
    Country(0);
    Country(1);
    Company(1, 0, 0);
    Company(2, 1, 0);
    Merge();
    // Parent 0 exists, so it gets a child too; its referrer keeps child 0 all the same.
    EXPECT_EQ(Regions(), (Texts{"1|0|не указано", "2|1|не указано"}));
    EXPECT_EQ(Companies(), (Texts{"1|0|0", "2|1|2"}));
}

TEST_F(MergeReferencePairTest, MissingParentGetsNoNewChild) {
    Country(1);
    Region(4, 9);  // a child of parent 9, which is missing
    Company(1, 1, 0);
    Company(2, 9, 0);
    Company(3, 8, 0);
    Merge();
    EXPECT_EQ(Regions(), (Texts{"4|9|r", "5|1|не указано"}));
    // Parent 9 takes its highest existing child; parent 8 has none and ends without one.
    EXPECT_EQ(Companies(), (Texts{"1|1|5", "2|9|4", "3|8|<null>"}));
}

}  // namespace
}  // namespace qx::test
