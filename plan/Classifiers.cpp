/*
 * Copies four reference lists from the old database to the new one. Each step gives Copy a column
 * map and a description of its tables: three lists have a parent table and go as a GroupedCopy,
 * the last has none and goes as a FlatCopy.
 */
#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"

namespace qx {

namespace {

// Only the child table's key and name are mapped; the parent table is named in the GroupedCopy
// below.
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

// Runs before the companies' phase, whose rows refer to these lists through SRC_ID, TERR_ID,
// SEGM_ID and PERSP_ID.
void Classifiers(RunContext& run) {
    Copy(run, kClientSourceColumns,
         GroupedCopy{"Reklama", "Reklama2", "SRC", object::SRC, "Reklama2", "Reklama", "idReklama"});
    Copy(run, kTerritoryColumns, GroupedCopy{"Country", "Region", "TERR", object::TERR, "Region", "Country", "idCountry"});
    Copy(run, kSegmentColumns,
         GroupedCopy{"Segmentt", "Segmentt2", "SEGM", object::SEGM, "Segmentt2", "Segmentt", "idSegment"});
    // One name serves both databases.
    Copy(run, kProspectColumns, FlatCopy{"Persp", "Persp", object::PERSP});
}

}  // namespace qx
