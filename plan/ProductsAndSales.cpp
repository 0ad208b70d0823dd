#include "run/RunContext.h"
#include "plan/ColumnPairs.h"
#include "plan/MigrationPlan.h"
#include "transfer/CopyGroupedTable.h"
#include "transfer/CopyTable.h"

namespace qx {

namespace {

// VALUT_ID only enters the insert here; the grouped copy sets 2 for products.
const ColumnPair kProducts[] = {
    {"IdTovar", "TOV_ID"},
    {"Tovar", "TOV_NAME"},
    {"IdTovar", "VALUT_ID"},
    {"PRICE", "TOV_PRICE"},
};

// COMP_ID_BUY, SALES_PRICE, VALUT_ID and TOV_COUS_ID are filled by the engine's sales rule;
// UPGRADE, UCHEB and BACK become "1"/"0" flags.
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
    SetColumns(run, kProducts);
    CopyGroupedTable(run, "GrTovar", "Tovar", "TOV", 38, "Tovar", "GrTovar", "idGrTovar");

    SetColumns(run, kSales);
    CopyTable(run, "Sales", "Sales", 11);
}

}  // namespace qx
