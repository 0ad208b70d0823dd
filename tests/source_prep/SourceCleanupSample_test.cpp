/*
 * Runs the clean-up on a generated old database with many kinds of broken references and judges
 * the result by queries. SetUp lets the generator fill the database before each test. One test
 * notes the users and deal types beforehand, cleans up, and checks both the renumbering and a
 * table of rules, where each query must give 0. The other undoes the clean-up and compares all
 * rows with those from before. Neither test commits anything itself.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source_prep/SourceCleanup.h"
#include "source_prep/SourceFixture.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

using Texts = std::vector<std::string>;

// The clean-up on the sample generator's dirty old database.
class SourceCleanupSampleTest : public SourceFixture {
protected:
    // When this starts, the fixture is already attached with a transaction open. It ends in the
    // same state, but on the filled database, so the fixture's helpers work as usual.
    void SetUp() override {
        // The generator attaches on its own, so the fixture's attachment waits until it is done.
        run.tr1.Rollback();
        // The order matters: the transaction ends first, then the attachment closes, and only then
        // does the generator open the file.
        run.db1.Close();
        // Default options. The tests rely on this sample having a user 0, a user 1 and deals of
        // missing types, and the first one asserts it.
        FillSampleSource(LocalParams(sourcePath, "WIN1251", 1), SampleOptions{});
        run.db1.Open();
        run.tr1.Start();
    }
};

// A rule and the query that tests it; 0 means the rule holds. Most queries count offending rows.
// The key-0 ones compute 1 - count(*): 0 when the row exists once, 1 when it is missing. In the
// rules on users a null breaks the rule, while user 1 is accepted even without a row in users.
struct Invariant {
    // Printed when the rule is broken, to tell which one it was.
    const char* what;
    const char* countQuery;  // rows that break it
};

// What every cleaned old database satisfies, whatever its rows were.
const Invariant kInvariants[] = {
    {"no user 0", "select count(*) from users where iduser = 0"},
    {"company users exist or are 1",
     "select count(*) from customer t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"contact users exist or are 1",
     "select count(*) from contacts t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"event users exist or are 1",
     "select count(*) from history t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"deal users exist or are 1",
     "select count(*) from sdelka t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"payment users exist or are 1",
     "select count(*) from oplata t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"mailing users exist or are 1",
     "select count(*) from orders t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"contract users exist or are 1",
     "select count(*) from dog t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"deal stage users exist or are 1",
     "select count(*) from etaps t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"rights users exist or are 1",
     "select count(*) from prava t where t.iduser is null or (t.iduser <> 1 and not exists "
     "(select * from users where iduser = t.iduser))"},
    {"personal lists belong to users",
     "select count(*) from locgrkl t where not exists (select * from users where iduser = t.iduser)"},
    {"no deal type 0", "select count(*) from sdelkatype where idsdelkatype = 0"},
    {"deal types exist",
     "select count(*) from sdelka s where s.idsdelkatype is not null and not exists "
     "(select * from sdelkatype where idsdelkatype = s.idsdelkatype)"},
    {"no event type 0", "select count(*) from histtype where idhisttype = 0"},
    {"event types exist",
     "select count(*) from history h where not exists (select * from histtype where idhisttype = h.idhisttype) "
     "and h.idhisttype <> 1"},
    {"event contacts exist or are missing",
     "select count(*) from history h where h.idcontacts is not null and not exists "
     "(select * from contacts where idcontacts = h.idcontacts)"},
    {"contacts belong to companies",
     "select count(*) from contacts c where not exists (select * from customer where idcust = c.idcust)"},
    {"deals belong to companies",
     "select count(*) from sdelka s where not exists (select * from customer where idcust = s.idcust)"},
    {"deal contracts exist or are missing",
     "select count(*) from sdelka s where s.iddog is not null and not exists (select * from dog where iddog = s.iddog)"},
    {"deal refusals exist",
     "select count(*) from sdelka s where not exists (select * from otkaz where idotkaz = s.idotkaz) "
     "and s.idotkaz <> 0"},
    {"sales have company, product and deal or none",
     "select count(*) from sales s where not exists (select * from customer where idcust = s.idcust) "
     "or not exists (select * from tovar where idtovar = s.idtovar) "
     "or (s.idsdelka is not null and not exists (select * from sdelka where idsdelka = s.idsdelka))"},
    {"deal stages exist", "select count(*) from etaps e where not exists (select * from etap where idetap = e.idetap)"},
    {"mailing materials exist",
     "select count(*) from items i where not exists (select * from orders where idorder = i.idorder) "
     "or not exists (select * from item where iditem = i.iditem)"},
    {"shared list members exist",
     "select count(*) from gr_kl g where not exists (select * from grklient where idgrklient = g.idgrklient) "
     "or not exists (select * from customer where idcust = g.idcust)"},
    {"personal list members' companies exist",
     "select count(*) from loc_kl g where not exists (select * from customer where idcust = g.idcust)"},
    {"company countries are named by a region",
     "select count(*) from customer c where c.idcountry <> 0 and not exists "
     "(select * from region where idcountry = c.idcountry)"},
    {"companies of a known country have a region",
     "select count(*) from customer c where c.idcountry <> 0 and c.idregion = 0 and exists "
     "(select * from country where idcountry = c.idcountry)"},
    {"company segments exist",
     "select count(*) from customer c where not exists (select * from segmentt where idsegment = c.idsegment) "
     "and c.idsegment <> 0"},
    {"company prospects exist",
     "select count(*) from customer c where not exists (select * from persp where idpersp = c.idpersp) "
     "and c.idpersp <> 0"},
    {"key-0 source", "select 1 - count(*) from reklama where idreklama = 0"},
    {"key-0 source child", "select 1 - count(*) from reklama2 where idreklama2 = 0"},
    {"key-0 reason", "select 1 - count(*) from prichina where idprichina = 0"},
    {"key-0 reason child", "select 1 - count(*) from prichina2 where idprichina2 = 0"},
    {"key-0 country", "select 1 - count(*) from country where idcountry = 0"},
    {"key-0 region", "select 1 - count(*) from region where idregion = 0"},
};

TEST_F(SourceCleanupSampleTest, LeavesEveryReferenceRepaired) {
    // What the renumbering must carry over.
    const Texts formerZero = Rows("select name from users where iduser = 0");
    // Read before the clean-up, because afterwards the key 1 belongs to another user.
    const Texts formerOne = Rows("select name from users where iduser = 1");
    // gen_id with a step of 0 reads the generator without moving it, so adding 1 gives the key
    // that the clean-up will take next: at 12, the former user 1 is expected under 13.
    const int freshUser = Int("select gen_id(idusers, 0) + 1 from rdb$database");
    // Counts missing types, not deals: five deals that name two missing types give 2. Deals with a
    // null type pass the condition, but count(distinct) leaves nulls out.
    const int missingDealTypes = Int(
        "select count(distinct idsdelkatype) from sdelka s where not exists "
        "(select * from sdelkatype where idsdelkatype = s.idsdelkatype)");
    // The sample may already hold types of this name, so only the increase is checked.
    const int deletedTypesBefore = Int("select count(*) from sdelkatype where sdelkatype = 'deleted'");
    // Without these checks a sample that lacks the case would pass unnoticed, as two empty lists
    // are equal.
    ASSERT_EQ(formerZero.size(), 1u) << "the sample has a user 0";
    ASSERT_EQ(formerOne.size(), 1u) << "the sample has a user 1";
    ASSERT_GT(missingDealTypes, 0) << "the sample has deals of missing types";

    SourceCleanup(run);

    // User 0 has moved to the key 1, and the user who held 1 has moved to the fresh key. The names
    // show that neither was lost or overwritten.
    EXPECT_EQ(Rows("select name from users where iduser = 1"), formerZero);
    EXPECT_EQ(Rows("select name from users where iduser = " + std::to_string(freshUser)), formerOne);
    // Each missing type gets one row of its own, however many deals use it: 1 before and 2 missing
    // make 3.
    EXPECT_EQ(Int("select count(*) from sdelkatype where sdelkatype = 'deleted'"),
              deletedTypesBefore + missingDealTypes);
    // EXPECT and not ASSERT, so that one run lists every broken rule.
    for (const Invariant& inv : kInvariants) EXPECT_EQ(Int(inv.countQuery), 0) << inv.what;
}

// Shows that the clean-up works wholly within the caller's transaction: had it committed anything,
// the rollback could not bring the old rows back.
TEST_F(SourceCleanupSampleTest, TheOldDatabaseKeepsItsRows) {
    const auto before = Snapshot();
    SourceCleanup(run);
    // Undoes the changes but keeps the transaction open, so Snapshot can read again without a new
    // Start.
    run.tr1.RollbackRetaining();
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
}  // namespace qx::test
