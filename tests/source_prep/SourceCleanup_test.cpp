/*
 * Runs SourceCleanup on a small Firebird database and compares the rows it leaves in the source
 * transaction with literal lists. Most tests load kDirtySource first and then read tables through
 * Rows, which joins the columns with "|" and gives null as <null>. The expected values hang
 * together: the generator settings at the head of the rows decide the fresh keys, and a row
 * deleted by one step can leave rows of another table dangling. A changed or added dirty row
 * therefore has to be traced through several tests. Two tests build their own state instead, one
 * without a user 0 and one with a table dropped.
 */
#include "source_prep/SourceCleanup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "source_prep/SourceFixture.h"

namespace qx::test {
namespace {

using Texts = std::vector<std::string>;

// A small old database with one of every fault the clean-up repairs.
// Generators: fresh user 11, fresh deal type 21, fresh event type 31, personal list offset 105.
const char* const kDirtySource[] = {
    "set generator idusers to 10",
    "set generator idsdelkatype to 20",
    "set generator idhitype to 30",
    "set generator IDGLGRKL to 100",
    "set generator IDLOCGRKL to 5",
    "insert into ver (ver) values (9)",

    "insert into users (iduser, name) values (0, 'Админ')",
    "insert into users (iduser, name) values (1, 'Иванов')",
    "insert into users (iduser, name) values (2, 'Петров')",
    "insert into prava (iduser, idpravo) values (0, 5)",
    "insert into prava (iduser, idpravo) values (1, 6)",
    "insert into prava (iduser, idpravo) values (9, 7)",

    // country 2 exists but no region names it; country 0 is there already, region 0 is not
    "insert into country (idcountry, country) values (0, 'Нет')",
    "insert into country (idcountry, country) values (1, 'Россия')",
    "insert into country (idcountry, country) values (2, 'Беларусь')",
    "insert into country (idcountry, country) values (3, 'Казахстан')",
    "insert into region (idregion, idcountry, region) values (10, 1, 'Москва')",
    "insert into region (idregion, idcountry, region) values (11, 3, 'Алматы')",
    // reklama lacks key 0, reklama2 has it
    "insert into reklama (idreklama, reklama) values (1, 'Выставка')",
    "insert into reklama2 (idreklama2, idreklama, reklama2) values (0, 0, 'Нет')",
    "insert into reklama2 (idreklama2, idreklama, reklama2) values (5, 1, 'Выставка 2005')",
    "insert into segmentt (idsegment, segmentt) values (1, 'Опт')",
    "insert into segmentt2 (idsegment2, idsegment, segmentt2) values (3, 1, 'Крупный опт')",
    "insert into persp (idpersp, persp) values (1, 'Высокая')",
    "insert into prichina (idprichina, prichina) values (1, 'Цена')",
    "insert into prichina2 (idprichina2, idprichina, prichina2) values (2, 1, 'Дорого')",
    "insert into otkaz (idotkaz, otkaz) values (1, 'Отказ')",

    "insert into customer (idcust, iduser, idreklama, idreklama2, idsegment, idsegment2, idcountry, idregion, "
    "idpersp) values (1, 0, 1, 5, 1, 3, 1, 10, 1)",
    "insert into customer (idcust, iduser, idreklama, idreklama2, idsegment, idsegment2, idcountry, idregion, "
    "idpersp) values (2, 1, 1, 0, 1, 0, 1, 0, 9)",
    "insert into customer (idcust, iduser, idreklama, idreklama2, idsegment, idsegment2, idcountry, idregion, "
    "idpersp) values (3, 9, null, null, null, null, 2, null, null)",
    "insert into customer (idcust, iduser, idreklama, idreklama2, idsegment, idsegment2, idcountry, idregion, "
    "idpersp) values (4, null, 1, 5, 1, 3, 3, 11, 1)",

    "insert into contacts (idcontacts, idcust, iduser) values (1, 1, 0)",
    "insert into contacts (idcontacts, idcust, iduser) values (2, 99, 1)",
    "insert into contacts (idcontacts, idcust, iduser) values (3, null, 2)",

    "insert into histtype (idhisttype, histtype) values (0, 'Звонок')",
    "insert into histtype (idhisttype, histtype) values (1, 'Встреча')",
    "insert into history (idhist, idcust, iduser, idcontacts, idhisttype) values (1, 1, 0, 1, 0)",
    "insert into history (idhist, idcust, iduser, idcontacts, idhisttype) values (2, 1, 1, 77, 1)",
    "insert into history (idhist, idcust, iduser, idcontacts, idhisttype) values (3, 1, null, null, 5)",
    "insert into history (idhist, idcust, iduser, idcontacts, idhisttype) values (4, 1, 9, 2, null)",

    "insert into sdelkatype (idsdelkatype, sdelkatype) values (0, 'Продажа')",
    "insert into sdelkatype (idsdelkatype, sdelkatype) values (1, 'Сервис')",
    "insert into sdelkatype (idsdelkatype, sdelkatype) values (2, 'Обучение')",
    "insert into dog (iddog, idcust, iduser) values (1, 1, 2)",
    "insert into dog (iddog, idcust, iduser) values (2, 1, 9)",
    "insert into sdelka (idsdelka, idcust, iduser, idsdelkatype, iddog, idprichina, idprichina2, idotkaz) "
    "values (1, 1, 0, 0, 1, 1, 2, 1)",
    "insert into sdelka (idsdelka, idcust, iduser, idsdelkatype, iddog, idprichina, idprichina2, idotkaz) "
    "values (2, 2, 1, 1, 5, 1, 7, null)",
    "insert into sdelka (idsdelka, idcust, iduser, idsdelkatype, iddog, idprichina, idprichina2, idotkaz) "
    "values (3, 1, 9, 42, null, null, null, 5)",
    "insert into sdelka (idsdelka, idcust, iduser, idsdelkatype, iddog, idprichina, idprichina2, idotkaz) "
    "values (4, 2, 2, 42, null, null, null, 1)",
    "insert into sdelka (idsdelka, idcust, iduser, idsdelkatype, iddog, idprichina, idprichina2, idotkaz) "
    "values (5, 1, null, null, null, null, null, 1)",
    "insert into sdelka (idsdelka, idcust, iduser, idsdelkatype, iddog, idprichina, idprichina2, idotkaz) "
    "values (6, 99, 2, 2, null, null, null, 1)",

    "insert into oplata (idoplata, iduser) values (1, 0)",
    "insert into oplata (idoplata, iduser) values (2, 1)",
    "insert into etap (idetap, etap) values (1, 'Переговоры')",
    "insert into etaps (idetaps, idsdelka, idetap, iduser) values (1, 1, 1, 0)",
    "insert into etaps (idetaps, idsdelka, idetap, iduser) values (2, 1, 9, 2)",
    "insert into etaps (idetaps, idsdelka, idetap, iduser) values (3, 1, 1, 9)",

    "insert into tovar (idtovar, tovar) values (1, 'Монитор')",
    "insert into sales (idsale, idcust, idtovar, idsdelka) values (1, 1, 1, 1)",
    "insert into sales (idsale, idcust, idtovar, idsdelka) values (2, 1, 1, 6)",
    "insert into sales (idsale, idcust, idtovar, idsdelka) values (3, 1, 1, null)",
    "insert into sales (idsale, idcust, idtovar, idsdelka) values (4, 1, 9, 1)",
    "insert into sales (idsale, idcust, idtovar, idsdelka) values (5, 99, 1, 1)",
    "insert into sales (idsale, idcust, idtovar, idsdelka) values (6, 1, null, 1)",

    "insert into orders (idorder, iduser, idorderstatus) values (1, 0, 0)",
    "insert into orders (idorder, iduser, idorderstatus) values (2, 1, null)",
    "insert into orders (idorder, iduser, idorderstatus) values (3, 9, 2)",
    "insert into item (iditem, item) values (1, 'Прайс-лист')",
    "insert into items (idorder, iditem) values (1, 1)",
    "insert into items (idorder, iditem) values (1, 1)",
    "insert into items (idorder, iditem) values (50, 1)",
    "insert into items (idorder, iditem) values (2, 99)",
    "insert into items (idorder, iditem) values (null, 1)",

    "insert into grklient (idgrklient, grklient) values (1, 'VIP')",
    "insert into gr_kl (idgrklient, idcust) values (1, 1)",
    "insert into gr_kl (idgrklient, idcust) values (1, 1)",
    "insert into gr_kl (idgrklient, idcust) values (5, 1)",
    "insert into gr_kl (idgrklient, idcust) values (1, 99)",
    "insert into gr_kl (idgrklient, idcust) values (null, 1)",
    "insert into locgrkl (idlocgrkl, iduser, locgrkl) values (1, 0, 'Мои')",
    "insert into locgrkl (idlocgrkl, iduser, locgrkl) values (2, 1, 'Звонить')",
    "insert into locgrkl (idlocgrkl, iduser, locgrkl) values (3, 9, 'Старые')",
    "insert into loc_kl (idlocgrkl, idcust) values (1, 1)",
    "insert into loc_kl (idlocgrkl, idcust) values (2, 99)",
    "insert into loc_kl (idlocgrkl, idcust) values (3, 2)",
};

// Compared as whole strings in this order; within a group the number of dots tells one step from
// the next. The group for клиентов starts at two dots, and the spelling counts too, so an edit
// here has to go with the same edit in the clean-up.
const char* const kStepTexts[] = {
    "Оптимизация пользователей.",
    "Оптимизация пользователей..",
    "Оптимизация пользователей...",
    "Оптимизация пользователей....",
    "Оптимизация пользователей.....",
    "Оптимизация пользователей......",
    "Оптимизация пользователей.......",
    "Оптимизация пользователей........",
    "Оптимизация пользователей.........",
    "Оптимизация пользователей..........",
    "Оптимизация пользователей...........",
    "Оптимизация типов сделки.",
    "Оптимизация типов сделки..",
    "Оптимизация типов сделки...",
    "Оптимизация типа истории.",
    "Оптимизация типа истории..",
    "Оптимизация рассыли.",
    "Оптимизация материалов.",
    "Оптимизация личных групп.",
    "Оптимизация личных групп..",
    "Оптимизация личных групп...",
    "Оптимизация личных групп....",
    "Оптимизация общих групп.",
    "Оптимизация общих групп..",
    "Оптимизация контактных лиц.",
    "Оптимизация истории.",
    "Оптимизация истории..",
    "Оптимизация истории...",
    "Оптимизация договоров.",
    "Оптимизация пакетов.",
    "Оптимизация сделок.",
    "Оптимизация сделок..",
    "Оптимизация сделок...",
    "Оптимизация продаж.",
    "Оптимизация продаж..",
    "Оптимизация этапов сделок.",
    "Оптимизация этапов сделок..",
    "Оптимизация материалов заказа.",
    "Оптимизация материалов заказа..",
    "Оптимизация клиентов..",
    "Оптимизация клиентов...",
    "Оптимизация клиентов....",
    "Оптимизация клиентов.....",
    "Оптимизация клиентов......",
    "Оптимизация клиентов.......",
    "Оптимизация причин отказа.",
    "Оптимизация регионов клиентов.",
    "Оптимизация источников клиентов.",
    "Оптимизация сегментов клиентов.",
    "Оптимизация причин сделок.",
};

// Loading is a separate call rather than part of the set-up, so a test can also start from the
// fresh database and insert just the rows it needs.
class SourceCleanupTest : public SourceFixture {
protected:
    // The dirty rows become the committed state of the old database, as a real one has them.
    void LoadDirtySource() {
        // Exec converts each statement to Windows-1251, the character set of the connection, so
        // the Cyrillic names can stay readable as UTF-8 here.
        for (const char* sql : kDirtySource) Exec(sql);
        // Commits but keeps the transaction running: SourceCleanup finds it started, and a later
        // RollbackRetaining comes back to exactly these rows.
        run.tr1.CommitRetaining();
    }
};

TEST_F(SourceCleanupTest, ShowsEveryStepTextInOrder) {
    LoadDirtySource();
    SourceCleanup(run);
    Texts shown;
    // The reporter stores Windows-1251 while the literals above are UTF-8, so without this
    // conversion no Cyrillic text would match.
    for (const std::string& t : reporter.shown) shown.push_back(ToUtf8(t));
    // Comparing the whole lists also catches a step that is missing, extra or out of order.
    EXPECT_EQ(shown, Texts(std::begin(kStepTexts), std::end(kStepTexts)));
}

// User 1 has to leave before user 0 takes key 1, or the two would become one. The generator stands
// at 10, so Иванов moves from 1 to 11 and then Админ from 0 to 1. The referring tables make the
// same two moves, and a reference that is null or names no user ends at 1.
TEST_F(SourceCleanupTest, RenumbersUsersAndFallsBackToUserOne) {
    LoadDirtySource();
    SourceCleanup(run);

    EXPECT_EQ(Rows("select iduser, name from users order by iduser"), (Texts{"1|Админ", "2|Петров", "11|Иванов"}));
    // The four companies cover the four cases: 0 becomes 1, 1 becomes 11, the missing user 9
    // becomes 1, and null becomes 1.
    EXPECT_EQ(Rows("select idcust, iduser from customer order by idcust"), (Texts{"1|1", "2|11", "3|1", "4|1"}));
    // Contact 2 names the missing company 99 and contact 3 names none, so both are deleted,
    // although their users exist.
    EXPECT_EQ(Rows("select idcontacts, iduser from contacts order by idcontacts"), (Texts{"1|1"}));
    EXPECT_EQ(Rows("select idhist, iduser from history order by idhist"), (Texts{"1|1", "2|11", "3|1", "4|1"}));
    // Deal 6 is gone with its missing company 99. Deal 4 keeps user 2, a key the renumbering does
    // not touch.
    EXPECT_EQ(Rows("select idsdelka, iduser from sdelka order by idsdelka"),
              (Texts{"1|1", "2|11", "3|1", "4|2", "5|1"}));
    EXPECT_EQ(Rows("select idoplata, iduser from oplata order by idoplata"), (Texts{"1|1", "2|11"}));
    EXPECT_EQ(Rows("select idorder, iduser from orders order by idorder"), (Texts{"1|1", "2|11", "3|1"}));
    EXPECT_EQ(Rows("select iddog, iduser from dog order by iddog"), (Texts{"1|2", "2|1"}));
    // Row 2 is deleted for its idetap 9, which etap does not hold, and not for its user 2, who
    // exists.
    EXPECT_EQ(Rows("select idetaps, iduser from etaps order by idetaps"), (Texts{"1|1", "3|1"}));
    // The prava row of the missing user 9 is not deleted; it passes to user 1 and so joins the row
    // of the former user 0.
    EXPECT_EQ(Rows("select idpravo, iduser from prava order by idpravo"), (Texts{"5|1", "6|11", "7|1"}));
}

// Deal types and event types both move key 1 to a fresh key and then key 0 to 1, but they treat
// gaps differently. A deal's missing type is added to the type table and its null type stays null,
// while an event ends at type 1 in both cases.
TEST_F(SourceCleanupTest, RepairsDealAndEventTypes) {
    LoadDirtySource();
    SourceCleanup(run);

    // One 'deleted' type per missing key, none for a deal without type; renumbered with the rest. The
    // generator (20) lags behind the 'deleted' key 42, so the fresh key comes after that.
    EXPECT_EQ(Rows("select idsdelkatype, sdelkatype from sdelkatype order by idsdelkatype"),
              (Texts{"1|Продажа", "2|Обучение", "42|deleted", "43|Сервис"}));
    // Deal 1 follows its type from 0 to 1 and deal 2 from 1 to 43. Deals 3 and 4 named the same
    // missing key, so they share the one added row 42.
    EXPECT_EQ(Rows("select idsdelka, idsdelkatype from sdelka order by idsdelka"),
              (Texts{"1|1", "2|43", "3|42", "4|42", "5|<null>"}));
    // Here the generator stands at 30, above the keys in use, so its next value 31 is taken as it
    // is.
    EXPECT_EQ(Rows("select idhisttype, histtype from histtype order by idhisttype"),
              (Texts{"1|Звонок", "31|Встреча"}));
    // Missing types fall back to 1; a contact deleted on the way leaves its events without contact.
    EXPECT_EQ(Rows("select idhist, idhisttype, idcontacts from history order by idhist"),
              (Texts{"1|1|1", "2|31|<null>", "3|1|<null>", "4|1|<null>"}));
    // Deal 2 names iddog 5 and idprichina2 7, which do not exist, and both become null. For
    // idotkaz the substitute is 0 instead, whether the value was null, as in deal 2, or the
    // missing key 5, as in deal 3.
    EXPECT_EQ(Rows("select idsdelka, iddog, idprichina2, idotkaz from sdelka order by idsdelka"),
              (Texts{"1|1|2|1", "2|<null>|<null>|0", "3|<null>|<null>|0", "4|<null>|<null>|1", "5|<null>|<null>|1"}));
    // The status moves up by one, 0 to 1 and 2 to 3; null stays null.
    EXPECT_EQ(Rows("select idorder, idorderstatus from orders order by idorder"),
              (Texts{"1|1", "2|<null>", "3|3"}));
}

TEST_F(SourceCleanupTest, DeletesRowsWhoseOwnerIsGone) {
    LoadDirtySource();
    SourceCleanup(run);

    // Sale 2 names deal 6, which exists at first and is deleted for its missing company, so the
    // sales have to be checked after the deals. Sale 4 names the missing product 9, sale 5 the
    // missing company 99 and sale 6 no product. Sale 3 stays, because a sale may have no deal.
    EXPECT_EQ(Rows("select idsale from sales order by idsale"), (Texts{"1", "3"}));
    // Order 50, item 99 and the null order cost their rows. The pair 1|1 was inserted twice and
    // both copies stay: a repeated pair is not a fault here.
    EXPECT_EQ(Rows("select idorder, iditem from items order by idorder"), (Texts{"1|1", "1|1"}));
    // Group 5, company 99 and the null group are dropped. The query needs no order because the two
    // remaining rows are equal.
    EXPECT_EQ(Rows("select idgrklient, idcust from gr_kl"), (Texts{"1|1", "1|1"}));
    // Personal lists are lifted by the offset 100 + 5; the list of the missing user fell back to user 1.
    EXPECT_EQ(Rows("select idlocgrkl, iduser from locgrkl order by idlocgrkl"),
              (Texts{"106|1", "107|11", "108|1"}));
    // The links follow their lists, 1 to 106 and 3 to 108. The link of list 2 goes with the
    // missing company 99, while the list itself stays as 107 without members.
    EXPECT_EQ(Rows("select idlocgrkl, idcust from loc_kl order by idlocgrkl"), (Texts{"106|1", "108|2"}));
}

// Two similar names are kept apart here: '*не указано*' with asterisks is the row with key 0, and
// 'не указано' without them is a child made for one parent. Company 3 starts with null references;
// its idreklama stays null while its idsegment becomes 0.
TEST_F(SourceCleanupTest, RepairsCompanyReferences) {
    LoadDirtySource();
    SourceCleanup(run);

    // The key-0 rows: added where missing, the ones already there kept as they were.
    EXPECT_EQ(Rows("select reklama from reklama where idreklama = 0"), (Texts{"*не указано*"}));
    EXPECT_EQ(Rows("select idreklama, reklama2 from reklama2 where idreklama2 = 0"), (Texts{"0|Нет"}));
    EXPECT_EQ(Rows("select prichina from prichina where idprichina = 0"), (Texts{"*не указано*"}));
    EXPECT_EQ(Rows("select idprichina, prichina2 from prichina2 where idprichina2 = 0"), (Texts{"0|*не указано*"}));
    EXPECT_EQ(Rows("select country from country where idcountry = 0"), (Texts{"Нет"}));
    EXPECT_EQ(Rows("select idcountry, region from region where idregion = 0"), (Texts{"0|*не указано*"}));

    // Not-specified children, one per parent that needs one (parent 0 included, as it exists).
    EXPECT_EQ(Rows("select idcountry from region where region = 'не указано' order by idcountry"), (Texts{"0", "1"}));
    // Company 2 pairs parent 1 with child 0, which calls for a new child. The new key follows the
    // highest one in use: 5 gives 6 here, and 3 gives 4 for the segments below.
    EXPECT_EQ(Rows("select idreklama2, idreklama from reklama2 where reklama2 = 'не указано'"), (Texts{"6|1"}));
    EXPECT_EQ(Rows("select idsegment2, idsegment from segmentt2 where segmentt2 = 'не указано'"), (Texts{"4|1"}));

    // Company 2 gets the new children; company 3 (country 2, named by no region) gets country 0
    // and keeps region 0; dangling and missing references become 0.
    EXPECT_EQ(Rows("select c.idcust, c.idreklama, c.idreklama2, c.idsegment, c.idsegment2, c.idcountry, "
                   "c.idpersp from customer c order by c.idcust"),
              (Texts{"1|1|5|1|3|1|1", "2|1|6|1|4|1|0", "3|<null>|0|0|0|0|0", "4|1|5|1|3|3|1"}));
    // Comparing country and name through the join avoids relying on which new key went to which
    // country. The join also proves that each idregion exists, since a company with a dangling one
    // would drop out of the result.
    EXPECT_EQ(Rows("select c.idcust, r.idcountry, r.region from customer c join region r on r.idregion = c.idregion "
                   "order by c.idcust"),
              (Texts{"1|1|Москва", "2|1|не указано", "3|0|*не указано*", "4|3|Алматы"}));
}

// User 1 still moves to 11, but there is no user 0 to take key 1. References that fall back to 1
// then name nobody, and the tables differ in what follows: a company keeps the reference, a
// personal list is deleted.
TEST_F(SourceCleanupTest, WithoutUserZeroUserOneMovesAwayAndItsFallbacksDangle) {
    Exec("set generator idusers to 10");
    Exec("insert into users (iduser) values (1)");
    Exec("insert into users (iduser) values (2)");
    Exec("insert into customer (idcust, iduser) values (1, 1)");
    Exec("insert into customer (idcust, iduser) values (2, 9)");
    Exec("insert into locgrkl (idlocgrkl, iduser) values (1, 1)");
    Exec("insert into locgrkl (idlocgrkl, iduser) values (2, 9)");
    run.tr1.CommitRetaining();

    SourceCleanup(run);

    EXPECT_EQ(Rows("select iduser from users order by iduser"), (Texts{"2", "11"}));
    // Company 1 follows its user from 1 to 11. Company 2 named the missing user 9 and ends at 1, a
    // key no user holds now.
    EXPECT_EQ(Rows("select idcust, iduser from customer order by idcust"), (Texts{"1|11", "2|1"}));
    // The list of the missing user fell back to user 1, who is gone too, so it is dropped.
    EXPECT_EQ(Rows("select iduser from locgrkl"), (Texts{"11"}));
}

// Requires SourceCleanup to leave its changes uncommitted in run.tr1; a commit inside it would
// leave the rollback nothing to undo.
TEST_F(SourceCleanupTest, TheOldDatabaseKeepsItsRows) {
    LoadDirtySource();
    const auto before = Snapshot();

    SourceCleanup(run);
    // An ASSERT, because the comparisons below would prove nothing if the rows had not changed.
    ASSERT_NE(Snapshot(), before);  // the clean-up did change rows inside the transaction
    // The transaction stays active after this, which the next Snapshot needs.
    run.tr1.RollbackRetaining();
    EXPECT_EQ(Snapshot(), before);

    // And the file itself, seen by a new attachment.
    run.tr1.Rollback();
    // The transaction is ended before the attachment closes, and a new one has to start before
    // Snapshot can read again.
    run.db1.Close();
    run.db1.Open();
    run.tr1.Start();
    EXPECT_EQ(Snapshot(), before);
}

// The tables are otherwise as in the fresh database. The earlier user steps do not need prava and
// pass, so the error comes from the eleventh, and it has to reach the caller.
TEST_F(SourceCleanupTest, AMissingTableFailsTheStep) {
    Exec("drop table prava");
    // Firebird completes a table drop at commit, so this makes sure the table is gone before the
    // clean-up starts.
    run.tr1.CommitRetaining();
    EXPECT_THROW(SourceCleanup(run), Error);
    // It stopped at the last user step.
    EXPECT_EQ(ToUtf8(reporter.shown.back()), "Оптимизация пользователей...........");
}

}  // namespace
}  // namespace qx::test
