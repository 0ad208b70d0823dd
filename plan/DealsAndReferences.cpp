#include "run/RunContext.h"
#include "plan/ColumnPairs.h"
#include "plan/MigrationPlan.h"
#include "transfer/CopyFlatTable.h"
#include "transfer/CopyGroupedTable.h"
#include "transfer/CopyTable.h"

namespace qx {

namespace {

const ColumnPair kDealReasons[] = {
    {"IdPrichina2", "WRK_COUS_BEG_ID"},
    {"Prichina2", "WRK_COUS_BEG_NAME"},
};

const ColumnPair kRefusalReasons[] = {
    {"IdOtkaz", "WRK_COUS_FAIL_ID"},
    {"Otkaz", "WRK_COUS_FAIL_NAME"},
};

// The third pair only brings WRK_TMPL_TYPE_ID into the insert; the flat copy fills it.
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

// IDOTKAZ and IDPRICHINA2 arrive as 0 when missing, WRK_NAME is cut to 50 characters (engine rules).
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
    run.tr2.CommitRetaining();
    run.db2.Close();
    run.db2.Open();
    run.tr2.Start();
    run.sql21.Run("ALTER TABLE WRK DROP CONSTRAINT FK_WRK_RELATIONS_WRK_STAG");
    run.tr2.CommitRetaining();
}

}  // namespace

void DealsAndReferences(RunContext& run) {
    SetColumns(run, kDealReasons);
    CopyGroupedTable(run, "Prichina", "Prichina2", "WRK_COUS_BEG", 39, "Prichina2", "Prichina", "idPrichina");

    SetColumns(run, kRefusalReasons);
    CopyFlatTable(run, "Otkaz", "WRK_COUS_FAIL", 40);

    SetColumns(run, kDealTypes);
    CopyFlatTable(run, "SdelkaType", "WRK_TYPE", 42);

    SetColumns(run, kContracts);
    CopyTable(run, "DOG", "DOGOV", 7);

    DropDealStageKey(run);

    SetColumns(run, kDeals);
    CopyTable(run, "SDELKA", "WRK", 3, kDealQuery);
}

}  // namespace qx
