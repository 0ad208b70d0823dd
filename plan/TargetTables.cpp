/*
 * Supplies two fixed name lists, each built on the first call and then returned by reference to
 * the same vector, valid until the program ends.
 */
#include "plan/TargetTables.h"

namespace qx {

const std::vector<std::string>& TargetTablesWritten() {
    static const std::vector<std::string> tables = {
        "MAIN", "VALUT", "FLD", "GRP", "USR", "GRANTS", "USR_GRP", "USR_LST", "USR_LNK", "SRC", "TERR", "SEGM",
        "PERSP", "COMP", "CONT", "EVENT_TYPE", "EVENT", "WRK_COUS_BEG", "WRK_COUS_FAIL", "WRK_TYPE", "DOGOV", "WRK",
        "STAGE", "WRK_STAGE", "STAGE_TMPL", "TOV", "SALES", "PLAT", "OPL", "KURS", "WRK_DOC", "SALES_DOC", "MAT",
        "MAT_FILE", "PACK", "PACK_MAT_LNK",
    };
    return tables;
}

const std::vector<std::string>& TargetGeneratorsDrawn() {
    // Each name is a table's name plus _ID. MAIN, VALUT, GRANTS, USR_LNK and PACK_MAT_LNK from the
    // list above have no entry, so the two lists don't pair by position.
    static const std::vector<std::string> generators = {
        "FLD_ID",   "GRP_ID",    "USR_ID",     "USR_GRP_ID",    "USR_LST_ID",    "SRC_ID",        "TERR_ID",
        "SEGM_ID",  "PERSP_ID",  "COMP_ID",    "CONT_ID",       "EVENT_TYPE_ID", "EVENT_ID",      "WRK_COUS_BEG_ID",
        "WRK_COUS_FAIL_ID",      "WRK_TYPE_ID", "DOGOV_ID",     "WRK_ID",        "STAGE_ID",      "WRK_STAGE_ID",
        "STAGE_TMPL_ID",         "TOV_ID",     "SALES_ID",      "PLAT_ID",       "OPL_ID",        "KURS_ID",
        "WRK_DOC_ID", "SALES_DOC_ID",          "MAT_ID",        "MAT_FILE_ID",   "PACK_ID",
    };
    return generators;
}

}  // namespace qx
