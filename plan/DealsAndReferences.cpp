/*
 * Copies the deals after the tables their rows refer to: begin reasons, refusal reasons, deal
 * types and contracts. Each copy pairs a column map with a table description, and Copy adds the
 * rules that fit the object number. The deals are read through a query of their own, and the stage
 * key of WRK has to be gone before their first row is written.
 */
#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"

namespace qx {

namespace {

const ColumnPair kDealReasons[] = {
    {"IdPrichina2", "WRK_COUS_BEG_ID"},
    {"Prichina2", "WRK_COUS_BEG_NAME"},
};

// The rule that turns a missing name into empty text looks for the source name "Otkaz" with
// exactly this letter case; spelled OTKAZ, the pair would no longer get it.
const ColumnPair kRefusalReasons[] = {
    {"IdOtkaz", "WRK_COUS_FAIL_ID"},
    {"Otkaz", "WRK_COUS_FAIL_NAME"},
};

// The type's key is mapped twice, but the second time only to bring WRK_TMPL_TYPE_ID into the
// insert: the row rule for WRK_TYPE runs after the columns and sets it to 3.
const ColumnPair kDealTypes[] = {
    {"IdSdelkaType", "WRK_TYPE_ID"},
    {"SdelkaType", "WRK_TYPE_NAME"},
    {"IdSdelkaType", "WRK_TMPL_TYPE_ID"},
};

const ColumnPair kContracts[] = {
    {"IDDOG", "DOGOV_ID"},
    {"DATEBEGIN", "DOGOV_DATEBEGIN"},
    {"DATEEND", "DOGOV_DATEEND"},
    {"NOTE", "DOGOV_NAME"},
    {"DOGNUMBER", "DOGOV_DOGNUMBER"},
    {"DATEZAKL", "DOGOV_DATE"},
    {"IDCUST", "COMP_ID"},
    {"IDUSER", "USR_ID"},
    {"SKIDKA", "DOGOV_SKIDKA"},
    {"FILEPATH", "DOGOV_FILEPATH"},
};

// Every source name here must be a column of kDealQuery; IDETAPS is its max(es.idetaps), not a
// column of SDELKA. The upper-case IDOTKAZ and IDPRICHINA2 match the rules that write 0 for a
// missing reference, and the target WRK_NAME matches the one that keeps fifty characters.
const ColumnPair kDeals[] = {
    {"IDSDELKA", "WRK_ID"},
    {"IDCUST", "COMP_ID"},
    {"IDUSER", "USR_ID"},
    {"DATE_BEGIN", "WRK_DATE_S"},
    {"DATE_END", "WRK_DATE_F"},
    {"IDSDELKA_ST", "WRK_STAT_ID"},
    {"NOTE", "WRK_NOTE"},
    {"IDOTKAZ", "WRK_COUS_FAIL_ID"},
    {"IDETAPS", "WRK_STAGE_ID"},
    {"NAME", "WRK_NAME"},
    {"NOSCHETF", "WRK_NOSCHETF"},
    {"NOSCHET", "WRK_NOSCHET"},
    {"DATESCHETF", "WRK_DATESCHETF"},
    {"DATESCHET", "WRK_DATESCHET"},
    {"IDPRICHINA2", "WRK_COUS_BEG_ID"},
    {"IDSDELKATYPE", "WRK_TYPE_ID"},
    {"IDDOG", "DOGOV_ID"},
    {"NODOC", "WRK_NODOC"},
    {"DATEDOC", "WRK_DATEDOC"},
};

// One row per deal; idetaps is the latest stage of the deal's current stage kind, if any.
constexpr const char* kDealQuery =
    "select s.IDSDELKA, s.IDCUST, s.IDUSER, s.DATE_BEGIN, s.DATE_END, s.IDSDELKA_ST, s.NOTE, s.IDOTKAZ, "
    "s.NOSCHET, s.NOSCHETF, s.DATESCHET, s.DATESCHETF, s.NAME, s.IDPRICHINA2, s.IDSDELKATYPE, s.IDDOG, "
    "s.NODOC, s.DATEDOC, max(es.idetaps) as idetaps from sdelka s left join etap e on idEtap = s.idEtap "
    "left join etaps es on idetap = e.idetap and idsdelka = s.idsdelka group by s.IDSDELKA, s.IDCUST, "
    "s.IDUSER, s.DATE_BEGIN, s.DATE_END, s.IDSDELKA_ST, s.NOTE, s.IDOTKAZ, s.NOSCHET, s.NOSCHETF, "
    "s.DATESCHET, s.DATESCHETF, s.NAME, s.IDPRICHINA2, s.IDSDELKATYPE, s.IDDOG, s.NODOC, s.DATEDOC";

// Deals point at stages that WRK_STAGE receives only later, so the key goes until the stages are in.
// A fresh attachment holds no prepared statement on WRK, so the server lets the key go.
void DropDealStageKey(RunContext& run) {
    // Uncommitted work does not survive the end of an attachment, so it is committed before the
    // close.
    run.tr2.CommitRetaining();
    run.db2.Close();
    run.db2.Open();
    // A transaction cannot outlast its attachment, so the reopened one needs a new start before
    // any statement runs.
    run.tr2.Start();
    run.sql21.Run("ALTER TABLE WRK DROP CONSTRAINT FK_WRK_RELATIONS_WRK_STAG");
    // The server carries out the drop at the commit, so this has to come before the first deal is
    // inserted.
    run.tr2.CommitRetaining();
}

}  // namespace

void DealsAndReferences(RunContext& run) {
    Copy(run, kDealReasons,
         GroupedCopy{"Prichina", "Prichina2", "WRK_COUS_BEG", object::WRK_COUS_BEG, "Prichina2", "Prichina",
                     "idPrichina"});
    Copy(run, kRefusalReasons, FlatCopy{"Otkaz", "WRK_COUS_FAIL", object::WRK_COUS_FAIL});
    Copy(run, kDealTypes, FlatCopy{"SdelkaType", "WRK_TYPE", object::WRK_TYPE});
    Copy(run, kContracts, TableCopy{"DOG", "DOGOV", object::DOGOV});

    DropDealStageKey(run);

    // The contracts above leave the query empty and read their whole table; here the query
    // replaces that read, and SDELKA still names the source.
    Copy(run, kDeals, TableCopy{"SDELKA", "WRK", object::WRK, kDealQuery});
}

}  // namespace qx
