/*
 * Holds the fixed table lists by which the run weighs its progress and the report counts rows.
 * Each list is built at the first call and lives until the program ends, so the returned
 * references stay valid.
 */
#include "plan/RunTables.h"

namespace qx {

// The position is the phase: index 5 is the deals. The empty entries keep the others in place. A
// table is listed once, so sales stands with the products although the payments read it too.
const std::vector<std::vector<std::string>>& SourceTablesByPhase() {
    static const std::vector<std::vector<std::string>> tables = {
        {},
        {"otdel", "users", "prava"},
        {"reklama", "reklama2", "country", "region", "segmentt", "segmentt2", "persp"},
        {"customfields", "customer"},
        {"contacts", "histtype", "history"},
        {"prichina", "prichina2", "otkaz", "sdelkatype", "dog", "sdelka"},
        {"grtovar", "tovar", "sales"},
        {"etap", "etaps"},
        {"oplata"},
        {"gritem", "item", "itempath", "orders", "items"},
        {"grklient", "gr_kl", "locgrkl", "loc_kl"},
        {},
    };
    return tables;
}

// A table missing here is left out of the report's counts.
const std::vector<std::string>& TargetTablesWritten() {
    static const std::vector<std::string> tables = {
        "MAIN", "VALUT", "FLD", "GRP", "USR", "GRANTS", "USR_GRP", "USR_LST", "USR_LNK", "SRC", "TERR", "SEGM",
        "PERSP", "COMP", "CONT", "EVENT_TYPE", "EVENT", "WRK_COUS_BEG", "WRK_COUS_FAIL", "WRK_TYPE", "DOGOV", "WRK",
        "STAGE", "WRK_STAGE", "STAGE_TMPL", "TOV", "SALES", "PLAT", "OPL", "KURS", "WRK_DOC", "SALES_DOC", "MAT",
        "MAT_FILE", "PACK", "PACK_MAT_LNK",
    };
    return tables;
}

}  // namespace qx
