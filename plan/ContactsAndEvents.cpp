/*
 * Copies contacts, event types and events, in that order, since an event row carries the keys of
 * both a contact and an event type. Each copy pairs a column map with its tables, and the queries
 * for contacts and events leave out rows whose company is missing.
 */
#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"

namespace qx {

namespace {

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

// One old column may fill several new ones: DATECR supplies all four event dates, IDUSER both user
// columns and NOTE both note columns.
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

// Only contacts and events of companies that exist.
constexpr const char* kContactQuery = "select cn.* from contacts cn join customer cs on cs.idcust = cn.idcust";
// Taking h.* alone keeps out the customer table's own IDUSER and DATECR, which share their names
// with columns mapped above.
constexpr const char* kEventQuery = "select h.* from history h join customer c on c.idcust = h.idcust";

}  // namespace

void ContactsAndEvents(RunContext& run) {
    Copy(run, kContactColumns, TableCopy{"CONTACTS", "CONT", object::CONT, kContactQuery});
    Copy(run, kEventTypeColumns, FlatCopy{"HISTTYPE", "EVENT_TYPE", object::EVENT_TYPE});

    // Every type but type 1 (the old type 0) gets the display flag; the events' copy commits it.
    run.sql21.Run("update event_type set event_type_disp = '1' where event_type_id <> 1");

    // Comes after the flag update, which in turn needs the event types already copied, or it would
    // find no rows to change.
    Copy(run, kEventColumns, TableCopy{"HISTORY", "EVENT", object::EVENT, kEventQuery});
}

}  // namespace qx
