/*
 * Copies the products with their groups, then the sales, which refer to them through TOV_ID. Some
 * pairs only bring a target column into the insert, and the row rules for the object then
 * overwrite the copied value.
 */
#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"

namespace qx {

namespace {

const ColumnPair kProducts[] = {
    {"IdTovar", "TOV_ID"},
    {"Tovar", "TOV_NAME"},
    {"IdTovar", "VALUT_ID"},
    {"PRICE", "TOV_PRICE"},
};

// The row rules set VALUT_ID to 2 and TOV_COUS_ID to 0, and clear COMP_ID_BUY when there is no
// deal. SUMMADP fills both sums.
const ColumnPair kSales[] = {
    {"IDSALE", "SALES_ID"},
    {"IDCUST", "COMP_ID"},
    {"IDCUST", "COMP_ID_BUY"},
    {"SALESCOMPANY", "SALES_SALESCOMPANY"},
    {"DATEREG", "SALES_DATEREG"},
    {"KOLVO", "SALES_AMO"},
    {"IDTOVAR", "TOV_ID"},
    {"SERNUM", "SALES_SERNUM"},
    {"UPGRADE", "SALES_PRIZNAK2"},
    {"UCHEB", "SALES_PRIZNAK1"},
    {"NOTE", "SALES_NOTE"},
    {"SUMMADP", "SALES_PRICE"},
    {"SUMMADP", "SALES_PLAN"},
    {"KURS", "SALES_KURS"},
    {"IDSDELKA", "WRK_ID"},
    {"SERNUMINT", "SALES_SERNUMINT"},
    {"BACK", "SALES_BACK"},
    {"IDSALE", "VALUT_ID"},
    {"IDSALE", "TOV_COUS_ID"},
};

}  // namespace

void ProductsAndSales(RunContext& run) {
    Copy(run, kProducts, GroupedCopy{"GrTovar", "Tovar", "TOV", object::TOV, "Tovar", "GrTovar", "idGrTovar"});
    Copy(run, kSales, TableCopy{"Sales", "Sales", object::SALES});
}

}  // namespace qx
