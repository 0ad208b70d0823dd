// In a trial every refused row is listed and the loop goes on; a row that belongs to a refused row of
// another loop (a payment line to its document, a delivery line to its document, a group's member to
// the group, an owner's personal lists to the owner's group) is not written and is listed as
// following from it, also when the rows wait in batches.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/ArrangedDatabases.h"
#include "plan/MigrationPlan.h"

namespace qx::test {
namespace {

struct Case;

class TrialRefusalsTest : public ArrangedDatabases, public ::testing::WithParamInterface<Case> {};

struct Case {
    const char* name;
    std::function<void(TrialRefusalsTest&)> arrange;
    void (*phase)(RunContext&);
    const char* parent;                  // UTF-8: where the refused parent row is, with its column
    std::vector<const char*> following;  // UTF-8: where each row that follows from it is
    const char* childTable;              // the new table its rows would have gone to
    int64_t childRowsWritten;            // the rows that did go there
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case> kCases = {
    {"a payment document's lines",
     [](TrialRefusalsTest& t) {
         t.NewDdl("alter table PLAT add constraint CK_PLAT_DATE check (PLAT_DATE > '2000-01-01')");
         t.Old("insert into sales (idsale, idsdelka) values (11, 1)");
         t.Old("insert into oplata (idoplata, idsale, dateopl, summar) values (2, 11, '1999-03-01', 5)");
         t.Old("insert into oplata (idoplata, idsale, dateopl, summar) values (3, 11, '1999-03-01', 6)");
         t.Old("insert into oplata (idoplata, idsale, dateopl, summar) values (4, 11, '2024-03-01', 7)");
     },
     PaymentsRatesAndDocuments,
     "oplata => PLAT: запись IDOPLATA = 2 таблицы oplata, колонка PLAT_DATE таблицы PLAT: значение 01.03.1999 "
     "не проходит проверку check (PLAT_DATE > '2000-01-01') (ограничение CK_PLAT_DATE)",
     {"oplata => OPL: запись IDOPLATA = 2 таблицы oplata", "oplata => OPL: запись IDOPLATA = 3 таблицы oplata"},
     "OPL",
     1},
    // Thirty documents of five payments each: both loops send their rows in batches by the time the
    // refused 18th document comes, and the lines' batch fills while that document still waits in its own.
    {"a payment document's lines, in batches",
     [](TrialRefusalsTest& t) {
         t.NewDdl("alter table PLAT add constraint CK_PLAT_DAY check (PLAT_DATE <> '2024-01-19')");
         t.Old("insert into sales (idsale, idsdelka) values (11, 1)");
         for (int document = 1; document <= 30; ++document)
             for (int payment = 1; payment <= 5; ++payment)
                 t.Old(fmt::format("insert into oplata (idoplata, idsale, dateopl, summar) values ({}, 11, "
                                   "'2024-{:02}-{:02}', 5)",
                                   (document - 1) * 5 + payment, 1 + document / 28, 1 + document % 28));
     },
     PaymentsRatesAndDocuments,
     "oplata => PLAT: запись IDOPLATA = 86 таблицы oplata, колонка PLAT_DATE таблицы PLAT: значение 19.01.2024 "
     "не проходит проверку check (PLAT_DATE <> '2024-01-19') (ограничение CK_PLAT_DAY)",
     {"oplata => OPL: запись IDOPLATA = 86 таблицы oplata", "oplata => OPL: запись IDOPLATA = 87 таблицы oplata",
      "oplata => OPL: запись IDOPLATA = 88 таблицы oplata", "oplata => OPL: запись IDOPLATA = 89 таблицы oplata",
      "oplata => OPL: запись IDOPLATA = 90 таблицы oplata"},
     "OPL",
     145},
    {"a delivery document's lines",
     [](TrialRefusalsTest& t) {
         t.OldDdl("alter table sdelka alter nonakl type varchar(40)");
         t.Old(fmt::format("insert into sdelka (idsdelka, datenakl, nonakl) values (1, '2024-03-01', '{}')",
                           Text('n', 30)));
         t.Old("insert into sdelka (idsdelka, datenakl, nonakl) values (2, '2024-03-01', 'n2')");
         t.Old("insert into sales (idsale, idsdelka, kolvo) values (11, 1, 5)");
         t.Old("insert into sales (idsale, idsdelka, kolvo) values (12, 2, 5)");
     },
     PaymentsRatesAndDocuments,
     "sdelka => WRK_DOC: запись IDSDELKA = 1 таблицы sdelka, колонка WRK_DOC_NAME таблицы WRK_DOC: длина текста "
     "30 символов, а колонка вмещает 20 символов",
     {"sales => SALES_DOC: запись IDSALE = 11 таблицы sales"},
     "SALES_DOC",
     1},
    {"a group's members",
     [](TrialRefusalsTest& t) {
         t.OldDdl("alter table otdel alter otdel type varchar(200)");
         t.Old(fmt::format("insert into otdel (idotdel, otdel) values (1, '{}')", Text('o', 150)));
         t.Old("insert into otdel (idotdel, otdel) values (2, 'o2')");
         t.Old("insert into users (iduser, idotdel, name) values (5, 1, 'u5')");
         t.Old("insert into users (iduser, idotdel, name) values (6, 1, 'u6')");
         t.Old("insert into users (iduser, idotdel, name) values (7, 2, 'u7')");
     },
     UsersAndRights,
     "USR: запись idOtdel = 1 таблицы Otdel, колонка GRP_NAME таблицы GRP: длина текста 150 символов, а колонка "
     "вмещает 100 символов",
     {"USR: запись idUser = 5 таблицы Users", "USR: запись idUser = 6 таблицы Users"},
     "USR",
     1},
    {"an owner's personal lists",
     [](TrialRefusalsTest& t) {
         t.NewDdl("alter table USR_GRP add constraint CK_USR_GRP check (USR_ID <> 9)");
         t.Old("insert into locgrkl (idlocgrkl, iduser, locgrkl) values (1, 9, 'l1')");
         t.Old("insert into locgrkl (idlocgrkl, iduser, locgrkl) values (2, 9, 'l2')");
         t.Old("insert into locgrkl (idlocgrkl, iduser, locgrkl) values (3, 8, 'l3')");
     },
     ClientListsAndLinks,
     "LOCGRKL => USR_GRP: запись IDUSER = 9 таблицы LOCGRKL, колонка USR_ID таблицы USR_GRP: значение 9 не проходит "
     "проверку check (USR_ID <> 9) (ограничение CK_USR_GRP)",
     {"LOCGRKL => USR_LST: запись IDLOCGRKL = 1 таблицы LOCGRKL", "LOCGRKL => USR_LST: запись IDLOCGRKL = 2 таблицы LOCGRKL"},
     "USR_LST",
     1},
};

TEST_P(TrialRefusalsTest, ListsTheRefusedParentAndTheRowsThatFollowFromIt) {
    const Case& c = GetParam();
    c.arrange(*this);
    run.listsRefusedRows = true;
    const int64_t childRowsBefore = CountTarget(c.childTable);

    c.phase(run);  // goes on past every refused row

    const RunReport::RefusedRows& refused = run.report.refused;
    ASSERT_EQ(refused.total, static_cast<int64_t>(1 + c.following.size()));
    EXPECT_EQ(refused.following, static_cast<int64_t>(c.following.size()));
    EXPECT_EQ(ToUtf8(refused.listed[0].where), c.parent);
    EXPECT_EQ(refused.listed[0].follows, "");
    EXPECT_FALSE(refused.listed[0].failure.empty());  // the engine's own text, for support
    const std::string parentPlace = ToUtf8(refused.listed[0].where).substr(0, ToUtf8(refused.listed[0].where).find(','));
    for (size_t i = 0; i < c.following.size(); ++i) {
        SCOPED_TRACE(c.following[i]);
        const RunReport::RefusedRow& row = refused.listed[1 + i];
        EXPECT_EQ(ToUtf8(row.where), c.following[i]);
        EXPECT_TRUE(ToUtf8(row.follows).starts_with(parentPlace)) << ToUtf8(row.follows);
    }
    EXPECT_EQ(CountTarget(c.childTable) - childRowsBefore, c.childRowsWritten);
}

INSTANTIATE_TEST_SUITE_P(EveryParentLoop, TrialRefusalsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseTestName(info.param.name); });

}  // namespace
}  // namespace qx::test
