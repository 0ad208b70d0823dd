/*
 * Tests FillSampleSource, which fills an empty old-edition database with sample rows and returns
 * the row count of each table. The fixture tests share one database filled at suite start and only
 * read it, each through its own connection. The standalone tests make their own databases, because
 * they compare several fills, change the scale or expect a fill to be refused. SourceParams
 * supplies the connection settings for filling and reading alike.
 */
#include "tools/sample/SampleGenerator.h"

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabases.h"

namespace qx {
namespace {

using test::LocalParams;
using test::TempDir;

// These are the same character set and dialect that MakeSourceDatabase creates the file with.
ConnectionParams SourceParams(const std::filesystem::path& file) { return LocalParams(file, "WIN1251", 1); }

// A filled old database and a way to ask it things.
class SampleSourceTest : public ::testing::Test {
protected:
    // Building and filling happen once for the whole suite, which works because its tests only run
    // selects. A test that changed rows would have to fill a database of its own, or the results
    // of the others would depend on the order they run in.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        file_ = test::MakeSourceDatabase(dir_->Path() / "Qx.gdb");
        counts_ = FillSampleSource(SourceParams(file_), SampleOptions{});
    }
    // Runs after the last test's fixture is destroyed, so its connection is gone before the folder
    // with the database file is removed.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // The order matters: the connection needs its parameters before it opens, and the transaction
    // starts on an open connection.
    void SetUp() override {
        db_.SetParams(SourceParams(file_));
        db_.Open();
        tr_.Start();
    }
    // Returns the first column of the first row, so the query must yield a row; count and max
    // without a group by do so even on an empty table. It runs on the shared st_ and therefore
    // ends whatever result a test was still reading from it.
    int64_t Int(const std::string& sql) {
        st_.Run(sql);
        return st_.Column(0).AsInt64();
    }

    static inline TempDir* dir_ = nullptr;
    static inline std::filesystem::path file_;
    static inline std::map<std::string, int64_t> counts_;
    // The transaction is built on the connection and the statement on both, so this declaration
    // order is required. Destruction runs in reverse: statement, transaction, connection.
    Connection db_;
    Transaction tr_{db_};
    Statement st_{db_, tr_};
};

// Compares the counts the generator returned with what the tables really hold, then checks the
// overall size of the sample and that history is its largest table.
TEST_F(SampleSourceTest, ReportedCountsAreTheRowsInTheTables) {
    int64_t total = 0;
    for (const auto& [table, rows] : counts_) {
        EXPECT_EQ(Int("select count(*) from " + table), rows) << table;
        total += rows;
    }
    EXPECT_EQ(counts_.size(), 37u);  // every table of the old schema
    EXPECT_GT(total, 300);
    EXPECT_LT(total, 1000);  // scale 1 is a small demo
    for (const auto& [table, rows] : counts_) {
        // The comparison is strict, so another table with as many rows as history fails too.
        if (table != "history") {
            EXPECT_LT(rows, counts_.at("history")) << table;
        }
    }
}

// Each query counts the rows with one kind of irregularity, and the sample must hold at least one
// of each. A generator change that drops a kind fails here under the name of that case.
TEST_F(SampleSourceTest, HoldsTheDirtyCasesTheCleanupRepairs) {
    struct Case {
        const char* what;
        const char* countQuery;
    };
    // Mind NULL when adding a case. "Not exists" is also true for a NULL link, because an equality
    // with NULL matches no row; where NULL is a case of its own, the query adds "is not null". An
    // event whose iduser is NULL thus counts as an event without a user, not as one of a missing
    // user. "Not in" behaves differently: a deal with a NULL idsdelkatype is not counted as long
    // as sdelkatype has rows.
    const Case cases[] = {
        {"user 0", "select count(*) from users where iduser = 0"},
        {"user 1", "select count(*) from users where iduser = 1"},
        {"user of a missing department", "select count(*) from users u where not exists (select * from otdel where idotdel = u.idotdel)"},
        {"user without a password", "select count(*) from users where pass is null"},
        {"rights of a missing user", "select count(*) from prava p where not exists (select * from users where iduser = p.iduser)"},
        {"company of a missing user", "select count(*) from customer c where not exists (select * from users where iduser = c.iduser) and c.iduser is not null"},
        {"company without a user", "select count(*) from customer where iduser is null"},
        {"event without a user", "select count(*) from history where iduser is null"},
        {"event of a missing user", "select count(*) from history h where not exists (select * from users where iduser = h.iduser) and h.iduser is not null"},
        {"event of a missing contact", "select count(*) from history h where not exists (select * from contacts where idcontacts = h.idcontacts) and h.idcontacts is not null"},
        {"event of a missing type", "select count(*) from history h where not exists (select * from histtype where idhisttype = h.idhisttype)"},
        {"event of type 0", "select count(*) from history where idhisttype = 0"},
        {"event without a date", "select count(*) from history where datecr is null"},
        {"event of a missing company", "select count(*) from history h where not exists (select * from customer where idcust = h.idcust)"},
        {"contact of a missing company", "select count(*) from contacts c where not exists (select * from customer where idcust = c.idcust)"},
        {"deal of a missing type", "select count(*) from sdelka where idsdelkatype not in (select idsdelkatype from sdelkatype)"},
        {"deal of a missing company", "select count(*) from sdelka s where not exists (select * from customer where idcust = s.idcust)"},
        {"deal of a missing contract", "select count(*) from sdelka s where not exists (select * from dog where iddog = s.iddog) and s.iddog is not null"},
        {"deal of a missing reason", "select count(*) from sdelka s where not exists (select * from prichina2 where idprichina2 = s.idprichina2)"},
        {"deal with a reason group but no reason", "select count(*) from sdelka where idprichina <> 0 and idprichina2 = 0"},
        {"deal of a missing refusal", "select count(*) from sdelka s where not exists (select * from otkaz where idotkaz = s.idotkaz) and s.idotkaz is not null"},
        {"deal with a name over 50 characters", "select count(*) from sdelka where char_length(name) > 50"},
        {"deal with a delivery note", "select count(*) from sdelka where datenakl is not null"},
        {"company of a missing region", "select count(*) from customer c where not exists (select * from region where idregion = c.idregion)"},
        {"company with a country but no region", "select count(*) from customer where idcountry <> 0 and idregion = 0 and idcountry in (select idcountry from region)"},
        {"company of a country without regions", "select count(*) from customer c where not exists (select * from region where idcountry = c.idcountry)"},
        {"company of a missing source", "select count(*) from customer c where not exists (select * from reklama2 where idreklama2 = c.idreklama2)"},
        {"company with a source group but no source", "select count(*) from customer where idreklama <> 0 and idreklama2 = 0"},
        {"company of a missing segment", "select count(*) from customer c where not exists (select * from segmentt2 where idsegment2 = c.idsegment2)"},
        {"company with a segment group but no segment", "select count(*) from customer where idsegment <> 0 and idsegment2 = 0"},
        {"company of a missing prospect", "select count(*) from customer c where not exists (select * from persp where idpersp = c.idpersp)"},
        {"not-specified source group", "select count(*) from reklama where idreklama = 0"},
        {"not-specified region", "select count(*) from region where idregion = 0"},
        {"not-specified reason group", "select count(*) from prichina where idprichina = 0"},
        {"not-specified reason", "select count(*) from prichina2 where idprichina2 = 0"},
        {"source without a name", "select count(*) from reklama2 where reklama2 is null"},
        {"refusal without a name", "select count(*) from otkaz where otkaz is null"},
        {"stage of a missing deal", "select count(*) from etaps e where not exists (select * from sdelka where idsdelka = e.idsdelka)"},
        {"stage of a missing kind", "select count(*) from etaps e where not exists (select * from etap where idetap = e.idetap)"},
        {"stage of a missing user", "select count(*) from etaps e where not exists (select * from users where iduser = e.iduser)"},
        {"contract of a missing user", "select count(*) from dog d where not exists (select * from users where iduser = d.iduser)"},
        {"mailing of a missing user", "select count(*) from orders o where not exists (select * from users where iduser = o.iduser)"},
        {"material link of a missing mailing", "select count(*) from items i where not exists (select * from orders where idorder = i.idorder)"},
        {"material link of a missing material", "select count(*) from items i where not exists (select * from item where iditem = i.iditem)"},
        {"material linked twice to one mailing", "select count(*) from (select idorder, iditem from items group by idorder, iditem having count(*) > 1)"},
        {"material file without a path", "select count(*) from itempath where path is null"},
        {"company twice in a shared list", "select count(*) from (select idgrklient, idcust from gr_kl group by idgrklient, idcust having count(*) > 1)"},
        {"member of a missing shared list", "select count(*) from gr_kl g where not exists (select * from grklient where idgrklient = g.idgrklient)"},
        {"shared member of a missing company", "select count(*) from gr_kl g where not exists (select * from customer where idcust = g.idcust)"},
        {"personal list of a missing user", "select count(*) from locgrkl l where not exists (select * from users where iduser = l.iduser)"},
        {"user with two personal lists", "select count(*) from (select iduser from locgrkl group by iduser having count(*) > 1)"},
        {"personal member of a missing company", "select count(*) from loc_kl l where not exists (select * from customer where idcust = l.idcust)"},
        {"sale without a deal", "select count(*) from sales where idsdelka is null"},
        {"sale of a missing deal", "select count(*) from sales s where not exists (select * from sdelka where idsdelka = s.idsdelka) and s.idsdelka is not null"},
        {"sale of a missing product", "select count(*) from sales s where not exists (select * from tovar where idtovar = s.idtovar)"},
        {"sale without a quantity", "select count(*) from sales where kolvo is null or kolvo = 0"},
        {"sale flagged '+'", "select count(*) from sales where upgrade = '+' or ucheb = '+' or back = '+'"},
        {"two payments of one sale on one date", "select count(*) from (select idsale, dateopl from oplata group by idsale, dateopl having count(*) > 1)"},
        {"payment of a missing sale", "select count(*) from oplata o where not exists (select * from sales where idsale = o.idsale)"},
        {"product of a missing group", "select count(*) from tovar t where not exists (select * from grtovar where idgrtovar = t.idgrtovar)"},
    };
    // EXPECT lets the loop go on after a failure, so one run names all the kinds that are absent.
    for (const auto& c : cases) EXPECT_GT(Int(c.countQuery), 0) << c.what;

    // Unlike region, reklama, prichina and prichina2, whose zero rows are required above, country
    // and reklama2 must have no row of key 0. A company with idreklama2 = 0 therefore counts as
    // one of a missing source.
    EXPECT_EQ(Int("select count(*) from country where idcountry = 0"), 0);
    EXPECT_EQ(Int("select count(*) from reklama2 where idreklama2 = 0"), 0);
    // One row in ver makes the next query's answer unambiguous, since Int looks at the first row
    // only.
    EXPECT_EQ(Int("select count(*) from ver"), 1);
    EXPECT_EQ(Int("select ver from ver"), 9);
}

// The names stored in customfields must be real column names of customer, as each one is pasted
// into a query on that table.
TEST_F(SampleSourceTest, CustomFieldsAreColumnsOfCustomerWithValues) {
    st_.Run("select fieldname, caption, fieldsize from customfields order by fieldname");
    std::vector<std::string> names;
    // The names are gathered before any is used because Int runs its queries on this same
    // statement, which would cut the loop short.
    for (; !st_.Eof(); st_.Next()) names.push_back(st_.Column("FIELDNAME").AsText());
    // ASSERT stops the test on a wrong list, so the queries below are built only from these two
    // names.
    ASSERT_EQ(names, (std::vector<std::string>{"DIRECTOR", "INN"}));
    // count(column) skips NULLs, so a column that exists but was left empty in every row fails.
    for (const auto& name : names)
        EXPECT_GT(Int("select count(" + name + ") from customer"), 0) << name;
    st_.Run("select caption from customfields where fieldname = 'INN'");
    // The connection delivers Windows-1251 bytes while the expected text is UTF-8, so the value is
    // converted before comparing.
    EXPECT_EQ(ToUtf8(st_.Column(0).AsText()), "ИНН");
}

TEST_F(SampleSourceTest, TextsAreRussianAndMailAddressesCarryDisplayNames) {
    st_.Run("select company from customer where idcust = 1");
    std::string company = ToUtf8(st_.Column(0).AsText());
    // The opening quotation mark lies outside ASCII, so finding it shows that such text gets
    // through the fill and the conversion back intact.
    EXPECT_NE(company.find("«"), std::string::npos) << company;
    // Matches a display name in double quotes, a space and an address in angle brackets. The name
    // must contain a space, as a first name and surname do.
    EXPECT_GT(Int("select count(*) from orders where email like '\"% %\" <%@%>'"), 0);
    // The sample must also hold values where an angle bracket is opened and never closed.
    EXPECT_GT(Int("select count(*) from orders where email like '%<%' and email not like '%>%'"), 0);
    EXPECT_GT(Int("select count(*) from history where note is not null"), 0);
}

// gen_id with a step of 0 returns the current value without advancing it. When that equals the
// highest key, the next step of 1 yields an unused key; a generator left lower would hand out keys
// already taken.
TEST_F(SampleSourceTest, GeneratorsStandAtTheHighestKeys) {
    EXPECT_EQ(Int("select gen_id(idusers, 0) from rdb$database"), Int("select max(iduser) from users"));
    EXPECT_EQ(Int("select gen_id(idhist, 0) from rdb$database"), Int("select max(idhist) from history"));
    EXPECT_EQ(Int("select gen_id(idregion, 0) from rdb$database"), Int("select max(idregion) from region"));
    EXPECT_EQ(Int("select gen_id(IDLOCGRKL, 0) from rdb$database"), Int("select max(idlocgrkl) from locgrkl"));
    EXPECT_EQ(Int("select gen_id(IDGLGRKL, 0) from rdb$database"), Int("select max(idgrklient) from grklient"));
}

// A few columns of several tables folded into one text, to compare two fills.
std::string Checksum(const std::filesystem::path& file) {
    // Connects anew once the fill has returned, so the sums cover only what the fill committed.
    Connection db(SourceParams(file));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::string sum;
    // Multiplying by the key ties a value to its row: a name of 5 characters adds 10 under key 2
    // but 15 under key 3. The coalesce keeps NULL visible, since sum skips it: customer 3 adds -3
    // with a NULL region and 0 with region 0.
    for (const char* sql : {
             "select sum(idcust * octet_length(company)) + sum(coalesce(idregion, -1) * idcust) from customer",
             "select sum(idhist * coalesce(idhisttype, -1)) + sum(coalesce(octet_length(note), 0)) from history",
             "select sum(idsdelka * coalesce(char_length(name), 0)) from sdelka",
             "select sum(summar) from oplata",
             "select sum(idorder * coalesce(octet_length(email), 0)) from orders",
         }) {
        st.Run(sql);
        // The separator keeps neighbouring sums apart; without it 1 and 23 would read the same as
        // 12 and 3.
        sum += st.Column(0).AsText() + ";";
    }
    st.Close();
    tr.Commit();
    return sum;
}

// Fills three separate files, two with seed 7 and one with seed 8, and compares both the reported
// counts and the checksums of the contents.
TEST(SampleGeneratorTest, SameSeedGivesSameRowsAndOtherSeedOtherRows) {
    TempDir dir;
    // The first option is the seed and the second the scale, held at 2 so that only the seed
    // differs between fills. The file name must differ on each call because all three share one
    // folder.
    auto fill = [&dir](const char* name, uint32_t seed) {
        auto file = test::MakeSourceDatabase(dir.Path() / name);
        auto counts = FillSampleSource(SourceParams(file), SampleOptions{seed, 2});
        return std::make_pair(counts, Checksum(file));
    };
    auto a = fill("a.gdb", 7);
    auto b = fill("b.gdb", 7);
    auto c = fill("c.gdb", 8);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    EXPECT_EQ(a.first.at("history"), c.first.at("history"));  // the seed changes values, not sizes
    EXPECT_NE(a.second, c.second);
}

// Scale 3 gives 750 events and 36 companies, which is 250 and 12 for each unit of scale, while the
// country list does not grow.
TEST(SampleGeneratorTest, RowsGrowWithTheScale) {
    TempDir dir;
    auto file = test::MakeSourceDatabase(dir.Path() / "s3.gdb");
    auto counts = FillSampleSource(SourceParams(file), SampleOptions{1, 3});
    EXPECT_EQ(counts.at("history"), 750);
    EXPECT_EQ(counts.at("customer"), 36);
    EXPECT_EQ(counts.at("country"), 5);  // classifiers stay as they are
}

// The refused scale of 0 comes first and the same file is then filled normally, so the test also
// requires that the refusal leaves no data behind.
TEST(SampleGeneratorTest, RefusesADatabaseThatHoldsDataAndABadScale) {
    TempDir dir;
    auto file = test::MakeSourceDatabase(dir.Path() / "Qx.gdb");
    EXPECT_THROW(FillSampleSource(SourceParams(file), SampleOptions{1, 0}), Error);
    FillSampleSource(SourceParams(file), SampleOptions{});
    try {
        FillSampleSource(SourceParams(file), SampleOptions{});
        // FAIL returns from the test and throws no Error, so the handler below does not catch it.
        FAIL() << "a second fill should be refused";
    } catch (const Error& e) {
        // The text is checked as well as the type, so an Error with some other cause does not pass
        // for the refusal.
        EXPECT_NE(std::string(e.what()).find("already holds data"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace qx
