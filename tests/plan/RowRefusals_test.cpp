// Every copy and every loop of the plan that writes a row at a time names the row the new database
// refused: the step, the old table and the row's key, and the column of the new table that refused
// its value, with why. Each case is a value an old database can hold (a text its column there is wide
// enough for) or one the new database's own checks refuse.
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

// Declared ahead because the two types need each other: the test class takes Case as its
// parameter, and Case holds a function that takes the test class. GoogleTest keeps only a pointer
// to the parameter, so the incomplete type is enough at that point.
struct Case;

class RowRefusalsTest : public ArrangedDatabases, public ::testing::WithParamInterface<Case> {};

// One refusal: arrange prepares both databases, phase is the plan step expected to fail, and
// located is the exact text that must name the row. The name becomes part of the test's name.
struct Case {
    const char* name;
    std::function<void(RowRefusalsTest&)> arrange;
    void (*phase)(RunContext&);
    const char* located;  // UTF-8: the line after the engine's text, up to the advice
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter, which
// would otherwise show as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The refusals are provoked in a few ways: an old column is widened to hold a text too long for
// the new one, a constraint is added to the new table, or a key or value is chosen that cannot go
// in. Apart from the batched case, each entry spoils a single value, so that the row to be named
// is not in doubt.
const std::vector<Case> kCases = {
    {"a group made of a parent row",
     [](RowRefusalsTest& t) {
         // The 150 characters need a wider old column to be stored at all; GRP_NAME then refuses
         // them at 100.
         t.OldDdl("alter table otdel alter otdel type varchar(200)");
         t.Old(fmt::format("insert into otdel (idotdel, otdel) values (1, '{}')", Text('o', 150)));
     },
     UsersAndRights,
     "Ошибка при копировании USR: запись idOtdel = 1 таблицы Otdel, колонка GRP_NAME таблицы GRP: "
     "длина текста 150 символов, а колонка вмещает 100 символов."},
    {"a child row of a group",
     [](RowRefusalsTest& t) {
         t.OldDdl("alter table users alter name type varchar(80)");
         // The parent's name is short and passes, so the refusal comes from the user below it. The
         // step is still called USR, but the row named is now one of Users.
         t.Old("insert into otdel (idotdel, otdel) values (1, 'o')");
         t.Old(fmt::format("insert into users (iduser, idotdel, name) values (5, 1, '{}')", Text('u', 60)));
     },
     UsersAndRights,
     "Ошибка при копировании USR: запись idUser = 5 таблицы Users, колонка USR_NAME таблицы USR: "
     "длина текста 60 символов, а колонка вмещает 50 символов."},
    {"a grant",
     [](RowRefusalsTest& t) {
         // A grant is identified by user and right together, so the message has to give both
         // IDUSER and IDPRAVO.
         t.NewDdl("alter table GRANTS add constraint CK_GRANTS_USR check (USR_ID <> 13)");
         t.Old("insert into prava (iduser, idpravo) values (13, 1001)");
     },
     UsersAndRights,
     "Ошибка при копировании prava => GRANTS: запись IDUSER = 13, IDPRAVO = 1001 таблицы prava, колонка USR_ID "
     "таблицы GRANTS: значение 13 не проходит проверку check (USR_ID <> 13) (ограничение CK_GRANTS_USR)."},
    {"a row of a flat copy",
     [](RowRefusalsTest& t) {
         t.OldDdl("alter table persp alter persp type varchar(80)");
         t.Old(fmt::format("insert into persp (idpersp, persp) values (4, '{}')", Text('p', 60)));
     },
     Classifiers,
     "Ошибка при копировании Persp: запись IdPersp = 4 таблицы Persp, колонка PERSP_NAME таблицы Persp: "
     "длина текста 60 символов, а колонка вмещает 50 символов."},
    {"a payment document",
     [](RowRefusalsTest& t) {
         t.NewDdl("alter table PLAT add constraint CK_PLAT_DATE check (PLAT_DATE > '2000-01-01')");
         // The sale has to exist and is given a deal: a payment whose sale is missing makes no
         // document, and nothing would be refused.
         t.Old("insert into sales (idsale, idsdelka) values (11, 1)");
         t.Old("insert into oplata (idoplata, idsale, dateopl, summar) values (2, 11, '1999-03-01', 5)");
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании oplata => PLAT: запись IDOPLATA = 2 таблицы oplata, колонка PLAT_DATE таблицы PLAT: "
     "значение 01.03.1999 не проходит проверку check (PLAT_DATE > '2000-01-01') (ограничение CK_PLAT_DATE)."},
    {"a payment line",
     [](RowRefusalsTest& t) {
         // The constraint is on OPL alone, so the document of this payment passes and its line is
         // what fails on -5.
         t.NewDdl("alter table OPL add constraint CK_OPL_VAL1 check (OPL_VAL1 >= 0)");
         t.Old("insert into sales (idsale, idsdelka) values (11, 1)");
         t.Old("insert into oplata (idoplata, idsale, dateopl, summar) values (2, 11, '2024-03-01', -5)");
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании oplata => OPL: запись IDOPLATA = 2 таблицы oplata, колонка OPL_VAL1 таблицы OPL: "
     "значение -5 не проходит проверку check (OPL_VAL1 >= 0) (ограничение CK_OPL_VAL1)."},
    // Thirty documents of five payments each, both loops batched: the lines' batch that holds a refused
    // line of document 17 fills and goes while document 17, refused itself and given first, still
    // waits in the documents' batch. The document is the row named, as when every row went alone.
    {"a payment document refused before a refused line of a batch sent earlier",
     [](RowRefusalsTest& t) {
         // Only document 17 falls on this day: its month is 1 + 17 / 28 = 1 and its day 1 + 17 %
         // 28 = 18.
         t.NewDdl("alter table PLAT add constraint CK_PLAT_DAY check (PLAT_DATE <> '2024-01-18')");
         t.NewDdl("alter table OPL add constraint CK_OPL_VAL1 check (OPL_VAL1 >= 0)");
         t.Old("insert into sales (idsale, idsdelka) values (11, 1)");
         for (int document = 1; document <= 30; ++document)
             for (int payment = 1; payment <= 5; ++payment) {
                 // Ids run from 1 to 150 without gaps. Document 17 owns 81 to 85, so the message
                 // names 81, its first payment, while the bad sum sits on 85, its last.
                 const int id = (document - 1) * 5 + payment;
                 // The month and day formula gives each of the thirty documents a date of its own:
                 // 27 falls on 28 January, 28 on 1 February and 30 on 3 February. A repeated date
                 // would merge two documents into one.
                 t.Old(fmt::format("insert into oplata (idoplata, idsale, dateopl, summar) values ({}, 11, "
                                   "'2024-{:02}-{:02}', {})",
                                   id, 1 + document / 28, 1 + document % 28, id == 85 ? -5 : 5));
             }
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании oplata => PLAT: запись IDOPLATA = 81 таблицы oplata, колонка PLAT_DATE таблицы PLAT: "
     "значение 18.01.2024 не проходит проверку check (PLAT_DATE <> '2024-01-18') (ограничение CK_PLAT_DAY)."},
    {"a payment line whose new key stands in the table already",
     [](RowRefusalsTest& t) {
         // The generator's next value is 41, and the row inserted below already holds that key, so
         // the primary key refuses the first line the phase writes.
         t.NewDdl("set generator OPL_ID to 40");
         t.NewDdl("insert into OPL (OPL_ID) values (41)");
         t.Old("insert into sales (idsale, idsdelka) values (11, 1)");
         t.Old("insert into oplata (idoplata, idsale, dateopl, summar) values (2, 11, '2024-03-01', 5)");
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании oplata => OPL: запись IDOPLATA = 2 таблицы oplata, колонка OPL_ID таблицы OPL: "
     "значение 41 уже есть в этой таблице (ключ PK_OPL)."},
    {"a payment sum the program cannot convert",
     [](RowRefusalsTest& t) {
         t.Old("insert into sales (idsale, idsdelka) values (11, 1)");
         // The old column can hold 1e300, but the value fails on conversion, before the new table
         // is given it. The expected text therefore names the old column SUMMAR and ends there,
         // with no constraint or length to quote.
         t.Old("insert into oplata (idoplata, idsale, dateopl, summar) values (2, 11, '2024-03-01', 1e300)");
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании oplata => OPL: запись IDOPLATA = 2 таблицы oplata, колонка SUMMAR таблицы oplata."},
    {"a rate",
     [](RowRefusalsTest& t) {
         t.NewDdl("alter table KURS add constraint CK_KURS_VAL check (KURS_VAL > 0)");
         // Sale 11 is left out on purpose of the example: without it the payment makes no document
         // or line, and only its rate is written. A rate belongs to a day and not to one payment,
         // so the row is located by DATEOPL.
         t.Old("insert into oplata (idoplata, idsale, dateopl, kurs) values (2, 11, '2024-03-01', -1)");
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании oplata => KURS: запись DATEOPL = 01.03.2024 таблицы oplata, колонка KURS_VAL таблицы "
     "KURS: значение -1 не проходит проверку check (KURS_VAL > 0) (ограничение CK_KURS_VAL)."},
    {"a delivery document",
     [](RowRefusalsTest& t) {
         // The delivery date is filled in because a deal without one makes no document. The number
         // then has 30 characters against the 20 that WRK_DOC_NAME holds.
         t.OldDdl("alter table sdelka alter nonakl type varchar(40)");
         t.Old(fmt::format(
             "insert into sdelka (idsdelka, datenakl, nonakl) values (1, '2024-03-01', '{}')", Text('n', 30)));
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании sdelka => WRK_DOC: запись IDSDELKA = 1 таблицы sdelka, колонка WRK_DOC_NAME таблицы "
     "WRK_DOC: длина текста 30 символов, а колонка вмещает 20 символов."},
    {"a delivery document's line",
     [](RowRefusalsTest& t) {
         t.NewDdl("alter table SALES_DOC add constraint CK_SALES_DOC_AMO check (SALES_DOC_AMO < 1000)");
         // The document itself is acceptable, so the phase gets as far as its line, where the
         // quantity 5000 breaks the limit of 1000.
         t.Old("insert into sdelka (idsdelka, datenakl, nonakl) values (1, '2024-03-01', 'n1')");
         t.Old("insert into sales (idsale, idsdelka, kolvo) values (11, 1, 5000)");
     },
     PaymentsRatesAndDocuments,
     "Ошибка при копировании sales => SALES_DOC: запись IDSALE = 11 таблицы sales, колонка SALES_DOC_AMO таблицы "
     "SALES_DOC: значение 5000 не проходит проверку check (SALES_DOC_AMO < 1000) (ограничение CK_SALES_DOC_AMO)."},
    {"a stage template",
     [](RowRefusalsTest& t) {
         t.NewDdl("ALTER TABLE WRK DROP CONSTRAINT FK_WRK_RELATIONS_WRK_STAG");  // as the deals leave it
         t.NewDdl("alter table STAGE_TMPL add constraint CK_STAGE_TMPL check (STAGE_ID <> 2)");
         // Only StagesAndTemplates runs here, so the deal type has to be put into the new table by
         // hand. A template pairs a type with a stage, which is why the message gives two keys, 5
         // and 2, and two old tables.
         t.NewDdl("insert into WRK_TYPE (WRK_TYPE_ID, GRP_ID, WRK_TYPE_NAME, WRK_TMPL_TYPE_ID) values (5, 9, 't', 3)");
         t.Old("insert into etap (idetap, etap) values (2, 'e')");
     },
     StagesAndTemplates,
     "Ошибка при копировании SdelkaType, ETAP => STAGE_TMPL: запись IdSdelkaType = 5, IDETAP = 2 таблицы "
     "SdelkaType, ETAP, колонка STAGE_ID таблицы STAGE_TMPL: значение 2 не проходит проверку check (STAGE_ID <> 2) "
     "(ограничение CK_STAGE_TMPL)."},
    {"a contract of a company that is not there",
     [](RowRefusalsTest& t) {
         // The company 99 is not in COMP, so this refusal is about a missing referenced value. The
         // message has to name the table and column that were searched as well as the one that
         // refused.
         t.NewDdl("alter table DOGOV add constraint FK_DOGOV_COMP foreign key (COMP_ID) references COMP (COMP_ID)");
         t.Old("insert into dog (iddog, idcust) values (12, 99)");
     },
     DealsAndReferences,
     "Ошибка при копировании DOG => DOGOV: запись IDDOG = 12 таблицы DOG, колонка COMP_ID таблицы DOGOV: значения 99 "
     "нет в колонке COMP_ID таблицы COMP (внешний ключ FK_DOGOV_COMP)."},
    {"a material file",
     [](RowRefusalsTest& t) {
         // The path has 260 characters: the widened old column takes them, MAT_FILE_NAME stops at
         // 250.
         t.OldDdl("alter table itempath alter path type varchar(300)");
         t.Old(fmt::format("insert into itempath (idpath, iditem, path) values (8, 1, '{}')", Text('f', 260)));
     },
     MaterialsAndMailings,
     "Ошибка при копировании ITEMPATH => MAT_FILE: запись IDPATH = 8 таблицы ITEMPATH, колонка MAT_FILE_NAME "
     "таблицы MAT_FILE: длина текста 260 символов, а колонка вмещает 250 символов."},
    {"an owner's group of personal lists",
     [](RowRefusalsTest& t) {
         t.NewDdl("alter table USR_GRP add constraint CK_USR_GRP check (USR_ID <> 9)");
         // What is refused is the group of owner 9, so the row is located by IDUSER and not by the
         // list's own key, 1.
         t.Old("insert into locgrkl (idlocgrkl, iduser, locgrkl) values (1, 9, 'l')");
     },
     ClientListsAndLinks,
     "Ошибка при копировании LOCGRKL => USR_GRP: запись IDUSER = 9 таблицы LOCGRKL, колонка USR_ID таблицы "
     "USR_GRP: значение 9 не проходит проверку check (USR_ID <> 9) (ограничение CK_USR_GRP)."},
    {"a setting",
     [](RowRefusalsTest& t) {
         // The message gives no key for ver, only the table. The step's name tells which setting
         // it was, VALUTA1, and which row of valut it was meant for.
         t.OldDdl("alter table ver alter valuta1 type varchar(40)");
         t.Old(fmt::format("insert into ver (ver, valuta1) values (9, '{}')", Text('v', 25)));
     },
     SettingsCurrenciesAndFinalMark,
     "Ошибка при копировании ver.VALUTA1 => valut.valut_name (valut_id = 1): запись таблицы ver, колонка "
     "VALUT_NAME таблицы valut: длина текста 25 символов, а колонка вмещает 20 символов."},
};

TEST_P(RowRefusalsTest, NamesTheStepTheOldRowAndTheColumnThatRefusedAfterTheEnginesText) {
    const Case& c = GetParam();
    // The databases must be arranged before the phase starts, since the phase reads the old rows
    // and meets the new constraints as it runs.
    c.arrange(*this);
    std::string message;
    try {
        c.phase(run);
    } catch (const Error& e) {
        // The error text is converted because the expected texts here are UTF-8. If the phase
        // throws nothing, message stays empty and the comparison below fails, so a missed refusal
        // cannot pass.
        message = ToUtf8(e.what());
    }
    const std::string advice =
        "\rИсправьте эту запись в базе данных Tarvik 1 и повторите конвертацию со свежей базой данных Tarvik 2.";
    // Only the end is compared, which leaves the engine's own wording free to differ. The newline
    // in front makes sure the located text starts a line and is not the tail of a longer one.
    EXPECT_TRUE(message.ends_with(std::string("\n") + c.located + advice)) << message;
    EXPECT_GT(message.find('\n'), 0u) << message;  // the engine's text comes first
}

// GoogleTest allows only letters, digits and underscores in these names and wants them unique, so
// the sentences in kCases go through CaseTestName. A new case needs a name that still differs from
// the others afterwards.
INSTANTIATE_TEST_SUITE_P(EveryLoop, RowRefusalsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseTestName(info.param.name); });

}  // namespace
}  // namespace qx::test
