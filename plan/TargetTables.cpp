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

}  // namespace qx
