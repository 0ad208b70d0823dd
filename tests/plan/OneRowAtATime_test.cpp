// Rows sent in batches end a run exactly as one row at a time does (the careful profile, InterBase 6,
// sends every row alone): the same refused row named, the same rows listed by a trial in the same
// order, the same rows in the new database with the same keys, and every generator at the same value.
// Each case runs the phase under both profiles, embedded and through the private server.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/PreparedTexts.h"
#include "plan/ArrangedDatabases.h"
#include "plan/MigrationPlan.h"
#include "server/TestServer.h"
#include "support/EveryRow.h"
#include "support/TestDatabases.h"
#include "transfer/CopyTable.h"

namespace qx::test {
namespace {

// What a phase left: how it ended, what a trial listed, and the new database.
struct Outcome {
    std::string error;                 // UTF-8; empty when the phase ended normally
    std::vector<std::string> listed;   // a trial's rows not written, in order: place, and the row it follows
    std::vector<std::string> rows;     // every row of the new database
    std::map<std::string, int64_t> generators;
    std::vector<std::string> warnings;  // UTF-8
    bool sentBlocks = false;            // some rows went in EXECUTE BLOCKs
    std::map<int64_t, uint64_t> sourceBits, targetBits;  // a double column's bits by key, where a test reads them
};

// A double's bits: equal only when the value is the very same, signed zero and all.
uint64_t Bits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Both databases of a run, fresh, opened as the run opens them: with the profile the server's answer
// gives, or with every row sent alone.
class Databases {
public:
    Databases(bool throughServer, bool oneRowAtATime) {
        ConnectionParams source = LocalParams(CopyFreshSourceDatabase(dir_.Path() / "source.fdb"), "WIN1251", 1);
        ConnectionParams target = LocalParams(CopyFreshTargetDatabase(dir_.Path() / "target.fdb"));
        if (throughServer) {
            source = ThroughServer(source);
            target = ThroughServer(target);
        }
        if (oneRowAtATime) source.engine = target.engine = EngineProfile::InterBase6();
        run.db1.SetParams(source);
        run.db2.SetParams(target);
        run.db1.Open();
        run.tr1.Start();
        run.db2.Open();
        run.tr2.Start();
    }
    ~Databases() {
        try {
            run.tr1.Rollback();
            run.tr2.Rollback();
            run.db1.Close();
            run.db2.Close();
        } catch (const std::exception&) {
        }
    }

    void Old(const std::string& sql) { Exec(run.db1, run.tr1, sql); }
    void New(const std::string& sql) { Exec(run.db2, run.tr2, sql); }
    // A row of the old database with values too long for a literal; bytes as they are.
    void OldRow(const std::string& sql, const std::vector<std::pair<std::string, Variant>>& values) {
        Statement st(run.db1, run.tr1);
        st.SetText(sql);
        for (const auto& [name, value] : values) st.Param(name).SetVariant(value);
        st.Execute();
        run.tr1.CommitRetaining();
    }

    Outcome Run(void (*phase)(RunContext&), bool trial) {
        Outcome outcome;
        run.listsRefusedRows = trial;
        RecordPreparedTexts(true);
        try {
            phase(run);
        } catch (const Error& e) {
            outcome.error = ToUtf8(e.what());
        }
        for (const std::string& text : PreparedTexts())
            outcome.sentBlocks = outcome.sentBlocks || (text.starts_with("execute block (") &&
                                                        AsciiLower(text).find(")\ras begin\rinsert into ") != std::string::npos);
        RecordPreparedTexts(false);
        for (const RunReport::RefusedRow& row : run.report.refused.listed)
            outcome.listed.push_back(ToUtf8(row.where) + " | " + ToUtf8(row.follows));
        for (const std::string& warning : reporter.warnings) outcome.warnings.push_back(ToUtf8(warning));
        // What the phase wrote, committed or not, and the generators as it left them.
        run.tr2.CommitRetaining();
        outcome.rows = EveryRow(run.db2, run.tr2);
        Statement st(run.db2, run.tr2);
        std::vector<std::string> names;
        for (st.Run("select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0");
             !st.Eof(); st.Next())
            names.push_back(st.Column(0).AsText());
        for (const std::string& name : names) {
            st.Run(fmt::format("select gen_id({}, 0) from rdb$database", name));
            outcome.generators[name] = st.Column(0).AsInt64();
        }
        st.Close();
        return outcome;
    }

    SilentReporter reporter;
    RunContext run{reporter};

private:
    // DDL is made durable at once: the engine only sees committed metadata.
    static void Exec(Connection& db, Transaction& tr, const std::string& sql) {
        Statement st(db, tr);
        st.Run(ToCp1251(sql));
        st.Close();
        tr.CommitRetaining();
    }

    TempDir dir_;
};

// The same arrangement and phase on fresh databases, every row alone and then as the server takes them;
// `inspect` looks at each pair of databases before they go.
void RunBothWays(bool throughServer, const std::function<void(Databases&)>& arrange, void (*phase)(RunContext&),
                 bool trial, Outcome& alone, Outcome& batched,
                 const std::function<void(Databases&, Outcome&)>& inspect = {}) {
    if (throughServer) {
        try {
            TestServer();
        } catch (const Error& e) {
            FAIL() << "the private Firebird server did not start: " << e.what();
        }
    }
    for (const bool oneRowAtATime : {true, false}) {
        Databases d(throughServer, oneRowAtATime);
        arrange(d);
        Outcome& outcome = oneRowAtATime ? alone : batched;
        outcome = d.Run(phase, trial);
        if (inspect) inspect(d, outcome);
    }
}

struct Case {
    const char* name;
    std::function<void(Databases&)> arrange;
    void (*phase)(RunContext&);
    bool trial;
    // UTF-8: the named row (a conversion) or every place listed (a trial) must hold each of these, in order.
    std::vector<const char*> expected;
    // UTF-8: the run's warnings, one each, in order: none when empty.
    std::vector<const char*> warned = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Thirty payment documents of three payments each, one sale: both loops batch their rows from the
// sixteenth on. `sum` gives a payment's sum by its key.
void ThirtyDocuments(Databases& d, const std::function<std::string(int)>& sum = {}) {
    d.Old("insert into sales (idsale, idsdelka) values (11, 1)");
    for (int document = 1; document <= 30; ++document)
        for (int payment = 1; payment <= 3; ++payment) {
            const int key = (document - 1) * 3 + payment;
            d.Old(fmt::format("insert into oplata (idoplata, idsale, dateopl, summar) values ({}, 11, '2024-{:02}-{:02}', {})",
                              key, 1 + document / 28, 1 + document % 28, sum ? sum(key) : "5"));
        }
}

// The document of payment 52 (the 18th) takes a key already standing in PLAT; payment 42's line breaks a check.
void LineRefusedBeforeDocument(Databases& d) {
    d.New("alter table OPL add constraint CK_OPL_TEST check (OPL_VAL1 <> 13)");
    d.New("insert into PLAT (PLAT_ID, VALUT_ID) values (gen_id(PLAT_ID, 0) + 18, 2)");
    ThirtyDocuments(d, [](int key) { return key == 42 ? "13" : "5"; });
}

// Users of department A, the 20th of them (idUser 119) with a name too long for USR; department B's own
// name too long for GRP. The user waits in a batch when department B is refused alone.
void UserWaitsWhenGroupIsRefused(Databases& d) {
    d.Old("alter table otdel alter otdel type varchar(200)");
    d.Old("alter table users alter name type varchar(80)");
    d.Old("insert into otdel (idotdel, otdel) values (1, 'A')");
    d.Old(fmt::format("insert into otdel (idotdel, otdel) values (2, 'B{}')", Text('b', 150)));
    for (int user = 100; user < 130; ++user)
        d.Old(fmt::format("insert into users (iduser, idotdel, name) values ({}, 1, 'u{}{}')", user, user,
                          user == 119 ? Text('x', 60) : ""));
}

// A site's own numbering of events: a trigger of EVENT draws from a generator, and a check refuses the
// 25th number drawn; a check refuses event 20 too. Forty contacts go in batches all the same.
void SiteNumbersEvents(Databases& d) {
    d.New("create generator XSITE_NO");
    d.New("alter table EVENT add XSITE_NO integer");
    d.New("create trigger XEVENT_BI for EVENT active before insert position 0 as "
          "begin new.XSITE_NO = gen_id(XSITE_NO, 1); end");
    d.New("alter table EVENT add constraint CK_EVENT_SITE check (XSITE_NO <> 25 and EVENT_ID <> 20)");
    d.Old("insert into customer (idcust) values (1)");
    for (int contact = 1; contact <= 40; ++contact)
        d.Old(fmt::format("insert into contacts (idcontacts, idcust) values ({}, 1)", contact));
    for (int event = 1; event <= 40; ++event)
        d.Old(fmt::format("insert into history (idhist, idcust) values ({}, 1)", event));
}

const std::vector<Case> kCases = {
    {"a payment line refused before a payment document, conversion", LineRefusedBeforeDocument,
     PaymentsRatesAndDocuments, false, {"oplata => OPL: запись IDOPLATA = 42 таблицы oplata, колонка OPL_VAL1"}},
    {"a payment line refused before a payment document, trial", LineRefusedBeforeDocument, PaymentsRatesAndDocuments,
     true,
     {"oplata => OPL: запись IDOPLATA = 42 таблицы oplata, колонка OPL_VAL1",
      "oplata => PLAT: запись IDOPLATA = 52 таблицы oplata, колонка PLAT_ID таблицы PLAT: значение",
      "oplata => OPL: запись IDOPLATA = 52 таблицы oplata | oplata => PLAT: запись IDOPLATA = 52",
      "oplata => OPL: запись IDOPLATA = 53", "oplata => OPL: запись IDOPLATA = 54"}},
    {"a group refused alone while a member waits, conversion", UserWaitsWhenGroupIsRefused, UsersAndRights, false,
     {"USR: запись idUser = 119 таблицы Users, колонка USR_NAME таблицы USR"}},
    {"a group refused alone while a member waits, trial", UserWaitsWhenGroupIsRefused, UsersAndRights, true,
     {"USR: запись idUser = 119 таблицы Users, колонка USR_NAME", "USR: запись idOtdel = 2 таблицы Otdel, колонка GRP_NAME"}},
    {"a sum that cannot be read after a refused line waits, conversion",
     [](Databases& d) {
         d.New("alter table OPL add constraint CK_OPL_TEST check (OPL_VAL1 <> 13)");
         ThirtyDocuments(d, [](int key) { return key == 42 ? "13" : key == 45 ? "1e300" : "5"; });
     },
     PaymentsRatesAndDocuments, false, {"oplata => OPL: запись IDOPLATA = 42 таблицы oplata, колонка OPL_VAL1"}},
    {"a sum that cannot be read after a refused line waits, trial",
     [](Databases& d) {
         d.New("alter table OPL add constraint CK_OPL_TEST check (OPL_VAL1 <> 13)");
         ThirtyDocuments(d, [](int key) { return key == 42 ? "13" : key == 45 ? "1e300" : "5"; });
     },
     PaymentsRatesAndDocuments, true,
     {"oplata => OPL: запись IDOPLATA = 42 таблицы oplata, колонка OPL_VAL1",
      "oplata => OPL: запись IDOPLATA = 45 таблицы oplata, колонка SUMMAR таблицы oplata"}},
    // The key the loop gives the 20th line stands in OPL already: its block is refused, and its rows
    // go in alone with the keys they had.
    {"a line's key already taken, conversion",
     [](Databases& d) {
         d.New("insert into OPL (OPL_ID) values (gen_id(OPL_ID, 0) + 20)");
         ThirtyDocuments(d);
     },
     PaymentsRatesAndDocuments, false, {"oplata => OPL: запись IDOPLATA = 20 таблицы oplata, колонка OPL_ID таблицы OPL"}},
    {"a line's key already taken, trial",
     [](Databases& d) {
         d.New("insert into OPL (OPL_ID) values (gen_id(OPL_ID, 0) + 20)");
         ThirtyDocuments(d);
     },
     PaymentsRatesAndDocuments, true, {"oplata => OPL: запись IDOPLATA = 20 таблицы oplata, колонка OPL_ID таблицы OPL"}},
    {"a delivery line refused in a batch, trial",
     [](Databases& d) {
         d.New("alter table SALES_DOC add constraint CK_SALES_DOC_TEST check (SALES_DOC_AMO <> 7)");
         for (int deal = 1; deal <= 12; ++deal) {
             d.Old(fmt::format("insert into sdelka (idsdelka, datenakl, nonakl) values ({0}, '2024-03-01', 'n{0}')", deal));
             for (int sale = 1; sale <= 4; ++sale)
                 d.Old(fmt::format("insert into sales (idsale, idsdelka, kolvo) values ({}, {}, {})", deal * 10 + sale,
                                   deal, deal == 9 && sale == 2 ? 7 : 1));
         }
     },
     PaymentsRatesAndDocuments, true, {"sales => SALES_DOC: запись IDSALE = 92 таблицы sales, колонка SALES_DOC_AMO"}},
    // Deal 5's name is cut and the deal written; deal 20's is cut too, but the deal is refused: only the
    // first is warned of.
    {"a cut name of a refused deal, trial",
     [](Databases& d) {
         d.New("alter table WRK add constraint CK_WRK_TEST check (WRK_ID <> 20)");
         for (int deal = 1; deal <= 30; ++deal)
             d.Old(fmt::format("insert into sdelka (idsdelka, name) values ({}, '{}')", deal,
                               deal == 5 || deal == 20 ? Text('d', 80) : "d"));
     },
     DealsAndReferences, true, {"IDSDELKA = 20"}, {"IDSDELKA = 5"}},
    // A refused block would give back everything its rows did but their triggers' draws, which a block
    // sent again would draw anew: the events go one at a time, and the 25th number falls to event 25,
    // the refused event 20 having drawn its own.
    {"a site's trigger that draws, trial", SiteNumbersEvents, ContactsAndEvents, true,
     {"HISTORY => EVENT: запись IDHIST = 20", "HISTORY => EVENT: запись IDHIST = 25"}},
};

class OneRowAtATime : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(OneRowAtATime, BatchesEndTheRunAsRowsSentAloneDo) {
    const auto& [c, throughServer] = GetParam();
    Outcome alone, batched;
    ASSERT_NO_FATAL_FAILURE(RunBothWays(throughServer, c.arrange, c.phase, c.trial, alone, batched));

    EXPECT_TRUE(batched.sentBlocks);
    EXPECT_FALSE(alone.sentBlocks);
    EXPECT_EQ(batched.error, alone.error);
    EXPECT_EQ(batched.listed, alone.listed);
    EXPECT_EQ(batched.warnings, alone.warnings);
    // A conversion that stops leaves a working copy that is thrown away, read ahead as far as its
    // batches went; a trial's goes on to the end, and is what the conversion would write.
    if (c.trial) {
        EXPECT_EQ(batched.generators, alone.generators);
        EXPECT_TRUE(batched.rows == alone.rows) << "the new databases differ";
    }

    // The case does what it says: the row named, or the rows listed in this order, and only the
    // warnings it expects.
    ASSERT_EQ(alone.warnings.size(), c.warned.size()) << ::testing::PrintToString(alone.warnings);
    for (size_t i = 0; i < c.warned.size(); ++i)
        EXPECT_NE(alone.warnings[i].find(c.warned[i]), std::string::npos) << alone.warnings[i];
    if (c.trial) {
        EXPECT_EQ(alone.error, "");  // a trial lists the rows and goes on to its end
        ASSERT_GE(alone.listed.size(), c.expected.size());
        size_t at = 0;
        for (const char* place : c.expected) {
            while (at < alone.listed.size() && alone.listed[at].find(place) == std::string::npos) ++at;
            EXPECT_LT(at, alone.listed.size()) << place;
        }
    } else {
        ASSERT_EQ(c.expected.size(), 1u);
        EXPECT_NE(alone.error.find(c.expected.front()), std::string::npos) << alone.error;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, OneRowAtATime, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return CaseTestName(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_server" : "_embedded");
                         });

// The tables whose triggers may draw are named in the report with their triggers, their rows never go
// in a block, and the other tables of the phase still do.
TEST(TriggersThatDraw, TheirTablesRowsGoOneAtATimeAndTheReportNamesThem) {
    Databases d(false, false);
    SiteNumbersEvents(d);
    d.New("create trigger XCONT_BI for CONT active before insert position 0 as begin new.CONT_NAME = 'c'; end");
    RecordPreparedTexts(true);
    const Outcome outcome = d.Run(ContactsAndEvents, true);
    const std::vector<std::string> texts = PreparedTexts();
    RecordPreparedTexts(false);

    EXPECT_EQ(d.run.report.writtenOneAtATime,
              (std::map<std::string, std::string>{{"EVENT", ToCp1251("триггер XEVENT_BI (берёт значения генератора)")}}));
    EXPECT_TRUE(outcome.sentBlocks);
    for (const std::string& text : texts) {
        if (text.starts_with("execute block")) {
            EXPECT_EQ(text.find("EVENT"), std::string::npos) << text.substr(0, 300);
        }
    }
    EXPECT_NE(ReportText(d.run.report).find("EVENT: триггер XEVENT_BI (берёт значения генератора)"), std::string::npos);
}

// Values at the edges of what a block declares and carries, copied through a column map: each row
// batched lands exactly as the same row sent alone.
class EdgeValues : public ::testing::TestWithParam<bool> {};

void ArrangeEdgeValues(Databases& d) {
    d.Old("create table XEDGE (ID integer not null, NOTE blob sub_type 1, CH char(10), MONEY numeric(15,4),"
          " DBL double precision, DT date, VC varchar(250))");
    d.New("create table XEDGET (XEDGET_ID integer not null primary key, NOTE blob sub_type 1, CH char(10),"
          " MONEY numeric(18,4), DBL double precision, DT timestamp, VC varchar(250))");
    d.New("create generator XEDGET_ID");
    const std::string win1251 = std::string("a\x98" "b ") + ToCp1251("Ёлка");
    // Most notes short, as in the field: rows go in blocks between the long ones, which fill a block's
    // message and go alone.
    const std::vector<Variant> shortNotes = {Null{}, std::string(), std::string(1024, 'k'), std::string(1025, 'l'),
                                             win1251};
    auto note = [&](int id) -> Variant {
        switch (id) {
            case 35: return std::string(32767, 'n');
            case 36: return std::string(32768, 'm');
            case 60: return std::string(20000, 'a');
            case 61: return std::string(20000, 'b');
            default: return shortNotes[static_cast<size_t>(id) % shortNotes.size()];
        }
    };
    const std::vector<Variant> money = {Null{}, 0.0001, -12345678901.2345, 1234.5, 0.0};
    const std::vector<Variant> doubles = {Null{}, 0.1234567890123456, 123456789012345.67, 1.7976931348623157e308,
                                          -2.2250738585072014e-308, 3.0};
    const std::vector<std::string> dates = {"1812-09-07 10:11:12", "1899-12-30", "1600-01-01", "2024-02-29 23:59:59"};
    for (int id = 1; id <= 100; ++id) {
        const size_t i = static_cast<size_t>(id);
        d.OldRow("insert into XEDGE (ID, NOTE, CH, MONEY, DBL, DT, VC) values (:ID, :NOTE, :CH, :MONEY, :DBL, "
                 "cast(:DT as date), :VC)",
                 {{"ID", int64_t{id}},
                  {"NOTE", note(id)},
                  {"CH", i % 3 == 0 ? Variant(std::string("ab")) : i % 3 == 1 ? Variant(Null{}) : Variant(win1251)},
                  {"MONEY", money[i % money.size()]},
                  {"DBL", doubles[i % doubles.size()]},
                  {"DT", std::string(dates[i % dates.size()])},
                  {"VC", i % 2 ? Variant(std::string(250, static_cast<char>('A' + i % 26))) : Variant(win1251 + "  ")}});
    }
}

void CopyEdgeValues(RunContext& run) {
    run.columns.Clear();
    run.columns.Add("ID", "XEDGET_ID");
    for (const char* column : {"NOTE", "CH", "MONEY", "DBL", "DT", "VC"}) run.columns.Add(column, column);
    CopyTable(run, "XEDGE", "XEDGET", {});
}

// The doubles of both tables by key, bit for bit: text of fifteen digits would hide a last bit lost.
void ReadDoubles(Databases& d, Outcome& outcome) {
    auto read = [](Connection& db, Transaction& tr, const char* sql, std::map<int64_t, uint64_t>& bits) {
        Statement st(db, tr);
        for (st.Run(sql); !st.Eof(); st.Next())
            if (!st.Column(1).IsNull()) bits[st.Column(0).AsInt64()] = Bits(st.Column(1).AsDouble());
        st.Close();
    };
    read(d.run.db1, d.run.tr1, "select ID, DBL from XEDGE", outcome.sourceBits);
    read(d.run.db2, d.run.tr2, "select XEDGET_ID, DBL from XEDGET", outcome.targetBits);
}

TEST_P(EdgeValues, LandAsTheSameRowsSentAlone) {
    Outcome alone, batched;
    ASSERT_NO_FATAL_FAILURE(
        RunBothWays(GetParam(), ArrangeEdgeValues, CopyEdgeValues, false, alone, batched, ReadDoubles));
    EXPECT_GT(alone.sourceBits.size(), 50u);
    EXPECT_EQ(alone.targetBits, alone.sourceBits);
    EXPECT_EQ(batched.targetBits, alone.sourceBits);
    EXPECT_EQ(alone.error, "");
    EXPECT_EQ(batched.error, "");
    EXPECT_TRUE(batched.sentBlocks);
    EXPECT_EQ(batched.generators, alone.generators);
    ASSERT_EQ(batched.rows.size(), alone.rows.size());
    for (size_t i = 0; i < alone.rows.size(); ++i)
        EXPECT_TRUE(batched.rows[i] == alone.rows[i]) << "row " << i << ": " << alone.rows[i].substr(0, 200);
    const auto copied = std::count_if(alone.rows.begin(), alone.rows.end(),
                                      [](const std::string& row) { return row.starts_with("XEDGET|"); });
    EXPECT_EQ(copied, 100);
}

INSTANTIATE_TEST_SUITE_P(EmbeddedAndServer, EdgeValues, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "server" : "embedded"; });

}  // namespace
}  // namespace qx::test
