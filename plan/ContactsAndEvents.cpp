#include "run/RunContext.h"
#include "plan/ColumnPairs.h"
#include "plan/MigrationPlan.h"
#include "transfer/CopyFlatTable.h"
#include "transfer/CopyTable.h"

namespace qx {

namespace {

constexpr int kContactObject = 2;
constexpr int kEventObject = 8;
constexpr int kEventTypeObject = 31;

const ColumnPair kContactColumns[] = {
    {"IDCONTACTS", "CONT_ID"},
    {"CONTACT_NAME", "CONT_NAME"},
    {"CONTACT_TITLE", "CONT_TITLE"},
    {"CONTACT_DEP", "CONT_DEP"},
    {"CONTACT_PHONE", "CONT_PHONE"},
    {"CONTACT_EMAIL", "CONT_EMAIL"},
    {"CONTACT_NOTE", "CONT_NOTE"},
    {"IDCUST", "COMP_ID"},
    {"IDUSER", "USR_ID"},
    {"DATECR", "CONT_REG"},
};

const ColumnPair kEventTypeColumns[] = {
    {"IDHISTTYPE", "EVENT_TYPE_ID"},
    {"HISTTYPE", "EVENT_TYPE_NAME"},
};

// The engine's rules for object 8 are keyed by these source names: DATECR (missing date becomes
// 1 January 2000), HISTORY (status flag, which also decides which note column keeps the note),
// PRIOR and BUDIL ("+" flags).
const ColumnPair kEventColumns[] = {
    {"IDHIST", "EVENT_ID"},
    {"IDCUST", "COMP_ID"},
    {"IDUSER", "USR_ID"},
    {"IDUSER", "USR_ID_TRG"},
    {"DATECR", "EVENT_DATE_CRT"},
    {"DATECR", "EVENT_DATE_P"},
    {"DATECR", "EVENT_DATE_FS"},
    {"DATECR", "EVENT_DATE_FF"},
    {"HISTORY", "EVENT_STAT"},
    {"NOTE", "EVENT_NOTE_F"},
    {"NOTE", "EVENT_NOTE_P"},
    {"PRIOR", "EVENT_PRIOR"},
    {"BUDIL", "EVENT_ALARM"},
    {"IDHISTTYPE", "EVENT_TYPE_ID"},
    {"IDCONTACTS", "CONT_ID"},
    {"FILEPATH", "FLD1106"},
};

}  // namespace

void ContactsAndEvents(RunContext& run) {
    // Only contacts and events of companies that exist.
    SetColumns(run, kContactColumns);
    CopyTable(run, "CONTACTS", "CONT", kContactObject,
              "select cn.* from contacts cn join customer cs on cs.idcust = cn.idcust");

    SetColumns(run, kEventTypeColumns);
    CopyFlatTable(run, "HISTTYPE", "EVENT_TYPE", kEventTypeObject);

    // Every type but type 1 (the old type 0) gets the display flag; the events' copy commits it.
    run.sql21.Run("update event_type set event_type_disp = '1' where event_type_id <> 1");

    SetColumns(run, kEventColumns);
    CopyTable(run, "HISTORY", "EVENT", kEventObject,
              "select h.* from history h join customer c on c.idcust = h.idcust");
}

}  // namespace qx
