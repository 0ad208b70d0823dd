#pragma once

namespace qx::object {

// The new schema's object numbers (OBJ_ID), each named by its object's table: they find an object's
// groups in GRP, register attributes in FLD and select the copies' rules.
enum Number : int {
    COMP = 1,
    CONT = 2,
    WRK = 3,
    WRK_STAGE = 4,
    DOGOV = 7,
    EVENT = 8,
    PACK = 10,
    SALES = 11,
    USR_LST = 20,
    USR_LNK = 21,
    PACK_MAT_LNK = 22,
    USR = 25,
    STAGE = 28,
    EVENT_TYPE = 31,
    SEGM = 34,
    SRC = 35,
    TERR = 36,
    TOV = 38,
    WRK_COUS_BEG = 39,
    WRK_COUS_FAIL = 40,
    WRK_TYPE = 42,
    MAT = 43,
    PERSP = 386,
};

}  // namespace qx::object
