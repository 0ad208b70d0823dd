/*
 * Makes the old database's references consistent by a fixed sequence of SQL statements inside the
 * transaction the caller has open; nothing here commits. Keys 0 and 1 are renumbered first, then
 * orphaned rows are deleted or their references pointed at 1, 0 or null, and at the end
 * not-specified rows are added. The order carries the logic: contacts and deals, for instance,
 * lose their orphans before events and sales are checked against them. Changed rows are counted
 * for the run's report, and rows the clean-up makes are noted in run.madeByCleanup.
 */
#include "source_prep/SourceCleanup.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "db/Encoding.h"
#include "run/RunContext.h"
#include "source_prep/SourceKeyOperations.h"

namespace qx {

namespace {

// The literals are UTF-8 while the reporter is handed code page 1251, so progress texts should go
// through here.
void Show(RunContext& run, const char* utf8Text) { run.reporter.ShowProgress(ToCp1251(utf8Text)); }

// Goes through RunCounted so that the affected rows reach the report; a statement run directly on
// sql11 would be missing from its counts.
void Exec(RunContext& run, const std::string& sql) { RunCounted(run, sql); }

// A reference table must hold its not-specified row under key 0; one already there is left as it is.
void EnsureKeyZeroRow(RunContext& run, const std::string& table, const std::string& probe, const char* insertUtf8) {
    // The probe and the insert share sql11, so Eof must be read before the insert replaces the
    // probe's result.
    run.sql11.Run(probe);
    if (!run.sql11.Eof()) return;
    Exec(run, ToCp1251(insertUtf8));
    // Reached only after a real insert, so a key 0 row that the old database already had is not
    // listed as made by the conversion.
    run.madeByCleanup.Add(table, 0, 0,
                          ToCp1251(fmt::format("запись «*не указано*» с ключом 0 таблицы {}: конвертация добавляет её, "
                                               "когда такой нет",
                                               table)));
}

// The events are by far the largest table, and eight statements used to pass over them: the user
// and event type renumbering (1 to the fresh key, 0 to 1, then whatever names no user to 1), the
// contact that is gone, the missing user and the unknown type. No other step reads the events and
// the tables these statements look up are final by now, so one pass gives every row exactly the
// values the eight statements in their order gave it, and touches only the rows they changed.
void RepairEventRange(RunContext& run, const std::string& user, const std::string& type, int64_t low,
                      int64_t high) {
    // The new values are looked up after renumbering. With fresh user key 58, a stored iduser of 1
    // becomes 58 and 0 becomes 1, while null or a key without a user falls to 1 through coalesce.
    // The where clause names 0 and 1 explicitly because those rows must change even though users
    // with these keys may exist; the other conditions pick up nulls, unknown keys and lost
    // contacts. A row picked for one column gets its other two recomputed as well, which leaves
    // correct values as they were.
    Exec(run, fmt::format(
                  "update history h set\r"
                  "h.iduser = coalesce((select u.iduser from users u where u.iduser = {0}), 1),\r"
                  "h.idhisttype = coalesce((select t.idhisttype from histtype t where t.idhisttype = {1}), 1),\r"
                  "h.idcontacts = case when h.idcontacts is null or exists (select * from contacts c where "
                  "c.idcontacts = h.idcontacts) then h.idcontacts else null end\r"
                  "where h.idhist between {2} and {3} and (h.iduser is null or h.iduser in (0, 1) or "
                  "not exists (select * from users u where u.iduser = h.iduser)\r"
                  "or h.idhisttype is null or h.idhisttype in (0, 1) or "
                  "not exists (select * from histtype t where t.idhisttype = h.idhisttype)\r"
                  "or (h.idcontacts is not null and "
                  "not exists (select * from contacts c where c.idcontacts = h.idcontacts)))",
                  user, type, low, high));
}

// Each row's values depend on that row alone, so the pass goes in key ranges with a repaint between.
// It needs CASE and COALESCE (Firebird 1.5 on); an older server gets the eight statements instead.
void RepairEvents(RunContext& run, int freshUser, int freshEventType) {
    // On an empty table min and max still return one row, but with nulls, so the test is for null
    // and not for Eof.
    run.sql11.Run("select min(idhist), max(idhist) from history");
    if (run.sql11.Column(0).IsNull()) return;
    const int64_t first = run.sql11.Column(0).AsInt64();
    const int64_t last = run.sql11.Column(1).AsInt64();
    constexpr int64_t kRanges = 16;
    // Adding 1 keeps the width above zero, so the loop advances even when one event exists, and
    // limits it to 16 ranges. For keys 1 to 1000 the width is 999 / 16 + 1 = 63; the last range
    // starts at 946 and is cut at 1000 instead of 1008.
    const int64_t width = (last - first) / kRanges + 1;
    // Both arms test the stored key, so a 0 that turns into 1 cannot be carried on to the fresh
    // key. RenumberKey gets the same result from two updates, which must run in a fixed order.
    const std::string user = fmt::format("(case h.iduser when 1 then {} when 0 then 1 else h.iduser end)", freshUser);
    const std::string type =
        fmt::format("(case h.idhisttype when 1 then {} when 0 then 1 else h.idhisttype end)", freshEventType);
    for (int64_t low = first; low <= last; low += width) {
        RepairEventRange(run, user, type, low, std::min(last, low + width - 1));
        run.reporter.ProcessMessages();
    }
}

}  // namespace

// The first three names are drawn from through NextSourceId, IDGLGRKL and IDLOCGRKL are read for
// the personal lists' offset, and the last four are the child key columns that MergeReferencePair
// uppercases into generator names. A clean-up step that uses another generator needs its name
// added here.
const std::vector<std::string>& SourceCleanupGenerators() {
    static const std::vector<std::string> generators = {
        "IDUSERS",  "IDSDELKATYPE", "IDHITYPE",   "IDGLGRKL",    "IDLOCGRKL",
        "IDREGION", "IDREKLAMA2",   "IDSEGMENT2", "IDPRICHINA2",
    };
    return generators;
}

// Expects the source transaction to be started already. It is not meant to run twice on the same
// data: the renumbering and the shifts by a constant would be applied again.
void SourceCleanup(RunContext& run) {
    // The events' eight statements, for a server without CASE and COALESCE, where they always stood.
    const bool folded = run.db1.Profile().TakesCaseAndCoalesce();
    // Users: the former user 0 becomes 1, the former 1 a fresh key; one key for every table so they agree.
    const int freshUser = NextSourceId(run, "idusers", "users", "iduser");
    Show(run, "Оптимизация пользователей.");
    // users goes first because, for the other tables keyed by iduser, RenumberKey ends by looking
    // the user up in users and setting 1 where none is found. With fresh key 58, a customer of
    // user 1 moves to 58, one of user 0 to 1, and one of a missing user 77 also ends at 1.
    RenumberKey(run, "users", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей..");
    RenumberKey(run, "customer", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей...");
    RenumberKey(run, "contacts", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей....");
    // When folded, history keeps its old user keys until RepairEvents translates them, so
    // freshUser has to be passed on to it.
    if (!folded) RenumberKey(run, "history", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей.....");
    RenumberKey(run, "sdelka", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей......");
    RenumberKey(run, "oplata", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей.......");
    RenumberKey(run, "orders", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей........");
    RenumberKey(run, "dog", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей.........");
    RenumberKey(run, "etaps", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей..........");
    RenumberKey(run, "locgrkl", "iduser", 0, 1, freshUser);
    Show(run, "Оптимизация пользователей...........");
    RenumberKey(run, "prava", "iduser", 0, 1, freshUser);

    // Deal types: missing types are created first so that the renumbering below takes them along.
    Show(run, "Оптимизация типов сделки.");
    // The missing types are noted before the insert, since afterwards the same query would find
    // none of them. One note is made for a type however many deals name it.
    for (run.sqlTempQX1.Run("select distinct idsdelkatype from sdelka where idsdelkatype not in "
                            "(select idsdelkatype from sdelkatype)");
         !run.sqlTempQX1.Eof(); run.sqlTempQX1.Next()) {
        const int64_t key = run.sqlTempQX1.Column(0).AsInt64();
        run.madeByCleanup.Add("sdelkatype", key, key,
                              ToCp1251("тип сделки «deleted»: конвертация добавила его для сделок, которые ссылаются "
                                       "на тип, которого нет в таблице sdelkatype"));
    }
    run.sqlTempQX1.Close();
    Exec(run,
         "insert into sdelkatype\r(idsdelkatype, sdelkatype)\rselect distinct idsdelkatype, 'deleted'\rfrom sdelka\r"
         "where idsdelkatype not in (select idsdelkatype from sdelkatype)");
    Show(run, "Оптимизация типов сделки..");
    // Drawn after the insert so that the added types count towards the highest key. If the table's
    // highest key is 12 and the generator gives 10, NextSourceId returns 13 instead of a key
    // already taken.
    const int freshDealType = NextSourceId(run, "idsdelkatype", "sdelkatype", "idsdelkatype");
    RenumberKey(run, "sdelkatype", "idsdelkatype", 0, 1, freshDealType);
    Show(run, "Оптимизация типов сделки...");
    // Takes the same fresh key as sdelkatype above; a second draw would separate the deals from
    // their type.
    RenumberKey(run, "sdelka", "idsdelkatype", 0, 1, freshDealType);

    Show(run, "Оптимизация типа истории.");
    const int freshEventType = NextSourceId(run, "idhitype", "histtype", "idhisttype");
    RenumberKey(run, "histtype", "idhisttype", 0, 1, freshEventType);
    Show(run, "Оптимизация типа истории..");
    if (!folded) RenumberKey(run, "history", "idhisttype", 0, 1, freshEventType);

    Show(run, "Оптимизация рассыли.");
    // Shifts the status of all orders by one, 0 to 1 and 1 to 2; a null status stays null.
    Exec(run, "update orders set idorderstatus = idorderstatus + 1");

    Show(run, "Оптимизация материалов.");
    Exec(run, "delete from items s where (select count (*) from orders where idOrder = s.idOrder) < 1");
    // Personal lists go above every shared and personal key so both fit one target table.
    const std::map<std::string, int64_t> listKeys = run.OldDatabaseGenerators().Values({"IDGLGRKL", "IDLOCGRKL"});
    // With the generators standing at 40 and 15 the offset is 55, and personal list 3 becomes 58.
    // The values are read without drawing from either generator.
    const int64_t personalListOffset = listKeys.at("IDGLGRKL") + listKeys.at("IDLOCGRKL");

    Show(run, "Оптимизация личных групп.");
    Exec(run, "update locgrkl set idLocGrKl = idLocGrKl + " + std::to_string(personalListOffset));
    Show(run, "Оптимизация личных групп..");
    // The members must shift by the same offset as the lists in locgrkl, or they would lose their
    // list or land in another one.
    Exec(run, "update loc_kl set idLocGrKl = idLocGrKl + " + std::to_string(personalListOffset));
    Show(run, "Оптимизация личных групп...");
    Exec(run, "delete from locgrkl s where (select count (*) from users where iduser = s.iduser) < 1");
    Show(run, "Оптимизация личных групп....");
    Exec(run, "delete from loc_kl g where not exists (select * from customer where idCust = g.idCust)");

    Show(run, "Оптимизация общих групп.");
    // A membership in a shared group needs both its ends: this drops the rows whose group is gone,
    // the next statement those whose customer is gone.
    Exec(run, "delete from gr_kl s where (select count (*) from grklient where idgrklient = s.idgrklient) < 1");
    Show(run, "Оптимизация общих групп..");
    Exec(run, "delete from gr_kl g where not exists (select * from customer where idCust = g.idCust)");

    Show(run, "Оптимизация контактных лиц.");
    // Must come before the events: their contact check looks into contacts, so an event of a
    // contact deleted here has its idcontacts cleared in the next step.
    Exec(run, "delete from contacts c where not exists (select * from customer where idcust = c.idcust)");

    Show(run, "Оптимизация истории.");
    if (folded) {
        // From here on the events carry final keys. users and histtype were renumbered and
        // contacts purged above, which this single pass relies on.
        RepairEvents(run, freshUser, freshEventType);
    } else {
        Exec(run,
             "update history h set h.idcontacts = null where not exists (select * from contacts where idcontacts = "
             "h.idcontacts) and h.idcontacts is not null");
    }
    Show(run, "Оптимизация истории..");
    if (!folded) Exec(run, "update history h set h.iduser = 1 where h.iduser is null");
    Show(run, "Оптимизация истории...");
    if (!folded)
        Exec(run,
             "update history h set h.idhisttype = 1 where not exists (select * from histtype where idhisttype = "
             "h.idhisttype)");

    Show(run, "Оптимизация договоров.");
    Exec(run, "update dog d set d.iduser = 1 where not exists (select * from users where iduser = d.iduser)");
    Show(run, "Оптимизация пакетов.");
    Exec(run, "update orders o set o.iduser = 1 where not exists (select * from users where iduser = o.iduser)");

    Show(run, "Оптимизация сделок.");
    // A deal outlives its missing contract and only loses the reference. The null test matters
    // because not exists is also true for a null iddog; without it those rows would be rewritten
    // and counted as changed.
    Exec(run,
         "update sdelka s set s.iddog = null where not exists (select * from dog where iddog = s.iddog) and "
         "s.iddog is not null");
    Show(run, "Оптимизация сделок..");
    Exec(run,
         "update sdelka s set s.idPrichina2 = null where not exists (select * from Prichina2 where idPrichina2 = "
         "s.idPrichina2) and s.idPrichina2 is not null");
    Show(run, "Оптимизация сделок...");
    // Deals without a customer go before the sales are checked, so that the sales of a deal
    // deleted here are found orphaned below.
    Exec(run, "delete from sdelka s where not exists (select * from customer where idcust = s.idcust)");

    Show(run, "Оптимизация продаж.");
    // A sale with no deal at all is kept by the null test; it still has to name an existing
    // customer and product in the next statement.
    Exec(run,
         "delete from sales s where not exists (select * from sdelka where idsdelka = s.idsdelka) and s.idsdelka "
         "is not null");
    Show(run, "Оптимизация продаж..");
    Exec(run,
         "delete from sales s where not exists (select * from customer where idCust = s.idCust) or not exists "
         "(select * from tovar where idTovar = s.idTovar)");

    Show(run, "Оптимизация этапов сделок.");
    Exec(run, "update etaps e set iduser = 1 where not exists (select * from users where iduser = e.iduser)");
    Show(run, "Оптимизация этапов сделок..");
    Exec(run, "delete from etaps e where not exists (select * from etap where idetap = e.idetap)");

    Show(run, "Оптимизация материалов заказа.");
    Exec(run, "delete from items i where not exists (select * from orders where idorder = i.idorder)");
    Show(run, "Оптимизация материалов заказа..");
    Exec(run, "delete from items i where not exists (select * from item where iditem = i.iditem)");

    // The client group starts at two dots.
    Show(run, "Оптимизация клиентов..");
    // A null reference matches no row either, so it becomes 0 like a dangling one. The merges at
    // the end depend on this, as they look for child key 0 and would pass over null.
    Exec(run,
         "update customer c set idreklama2 = 0 where not exists (select * from reklama2 where idreklama2 = "
         "c.idreklama2)");
    Show(run, "Оптимизация клиентов...");
    Exec(run,
         "update customer c set idsegment2 = 0 where not exists (select * from segmentt2 where idsegment2 = "
         "c.idsegment2)");
    Show(run, "Оптимизация клиентов....");
    Exec(run,
         "update customer c set idsegment = 0 where not exists (select * from segmentt where idsegment = "
         "c.idsegment)");
    Show(run, "Оптимизация клиентов.....");
    // A country survives only when some region names it.
    Exec(run,
         "update customer c set idcountry = 0 where not exists (select * from region where idCountry = "
         "c.idCountry)");
    Show(run, "Оптимизация клиентов......");
    Exec(run,
         "update customer c set idregion = 0 where not exists (select * from region where idregion = c.idregion)");
    Show(run, "Оптимизация клиентов.......");
    Exec(run, "update customer c set idpersp = 0 where not exists (select * from persp where idpersp = c.idpersp)");

    // In the pairs below the parent's row 0 is ensured before the child's row 0, which links to
    // parent 0.
    EnsureKeyZeroRow(run, "reklama", "select * from reklama where idreklama = 0",
                     "insert into reklama (idreklama, reklama) values (0, '*не указано*')");
    EnsureKeyZeroRow(run, "reklama2", "select * from reklama2 where idreklama2 = 0",
                     "insert into reklama2 (idreklama2, idreklama, reklama2) values (0, 0, '*не указано*')");
    EnsureKeyZeroRow(run, "prichina", "select * from prichina where idprichina = 0",
                     "insert into prichina (idprichina, prichina) values (0, '*не указано*')");
    EnsureKeyZeroRow(run, "prichina2", "select * from prichina2 where idprichina2 = 0",
                     "insert into prichina2 (idprichina2, idprichina, prichina2) values (0, 0, '*не указано*')");
    EnsureKeyZeroRow(run, "country", "select * from country where idcountry = 0",
                     "insert into country (idcountry, country) values (0, '*не указано*')");
    EnsureKeyZeroRow(run, "region", "select * from region where idregion = 0",
                     "insert into region (idregion, idcountry, region) values (0, 0, '*не указано*')");

    Show(run, "Оптимизация причин отказа.");
    Exec(run, "update sdelka s set s.idotkaz = 0 where not exists (select * from otkaz where idotkaz = s.idotkaz)");

    Show(run, "Оптимизация регионов клиентов.");
    // Comes after the customers' references were reset to 0, because it works on those with a
    // country but region 0. If such customers name country 5 and the region generator stands at
    // 80, with no other country waiting, one region 81 is added under country 5 and all of them
    // are pointed at it.
    MergeReferencePair(run, "region", "idregion", "country", "idcountry", "customer");
    Show(run, "Оптимизация источников клиентов.");
    MergeReferencePair(run, "reklama2", "idreklama2", "reklama", "idreklama", "customer");
    Show(run, "Оптимизация сегментов клиентов.");
    MergeReferencePair(run, "segmentt2", "idsegment2", "segmentt", "idsegment", "customer");
    Show(run, "Оптимизация причин сделок.");
    // For this pair the referring rows are the deals, so it needs sdelka already cleared of
    // orphans; a deal deleted above must not cause a reason to be added.
    MergeReferencePair(run, "prichina2", "idprichina2", "prichina", "idprichina", "sdelka");
}

}  // namespace qx
