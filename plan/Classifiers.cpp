#include "run/RunContext.h"
#include "plan/ColumnPairs.h"
#include "plan/MigrationPlan.h"
#include "transfer/CopyFlatTable.h"
#include "transfer/CopyGroupedTable.h"

namespace qx {

namespace {

constexpr int kSegmentObject = 34;
constexpr int kSourceObject = 35;
constexpr int kTerritoryObject = 36;
constexpr int kProspectObject = 386;

// Source names exactly so: the group copy gives a nameless Reklama2 or Segmentt2 row an empty name.
const ColumnPair kClientSourceColumns[] = {
    {"IdReklama2", "SRC_ID"},
    {"Reklama2", "SRC_NAME"},
};

const ColumnPair kTerritoryColumns[] = {
    {"IdRegion", "TERR_ID"},
    {"Region", "TERR_NAME"},
};

const ColumnPair kSegmentColumns[] = {
    {"IdSegment2", "SEGM_ID"},
    {"Segmentt2", "SEGM_NAME"},
};

const ColumnPair kProspectColumns[] = {
    {"IdPersp", "PERSP_ID"},
    {"Persp", "PERSP_NAME"},
};

}  // namespace

void Classifiers(RunContext& run) {
    SetColumns(run, kClientSourceColumns);
    CopyGroupedTable(run, "Reklama", "Reklama2", "SRC", kSourceObject, "Reklama2", "Reklama", "idReklama");

    SetColumns(run, kTerritoryColumns);
    CopyGroupedTable(run, "Country", "Region", "TERR", kTerritoryObject, "Region", "Country", "idCountry");

    SetColumns(run, kSegmentColumns);
    CopyGroupedTable(run, "Segmentt", "Segmentt2", "SEGM", kSegmentObject, "Segmentt2", "Segmentt", "idSegment");

    // One name serves both databases.
    SetColumns(run, kProspectColumns);
    CopyFlatTable(run, "Persp", "Persp", kProspectObject);
}

}  // namespace qx
