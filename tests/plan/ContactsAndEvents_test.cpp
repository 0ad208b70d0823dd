/*
 * Checks how contacts, event types and events move from the old database to the new one. The
 * fixture fills the old tables before a test starts, mixing complete rows with rows that have gaps
 * or point at a company that does not exist. A test then runs the phase once and compares whole
 * result sets, read back as text with <null> for NULL and sorted by key. Since the expected lists
 * are complete, a row that should have stayed behind fails a test just as a wrong value does.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A timestamp column as yyyy-mm-dd hh:mm, whatever the client's date format.
std::string Stamp(const std::string& column) {
    // extract gives a bare number, so the parts after the year are padded: month 5 becomes '05',
    // and 6 May 2003 at midnight reads '2003-05-06 00:00'. A NULL column makes the whole
    // concatenation NULL, which is how contact 12 shows <null> for its date.
    auto two = [&](const std::string& part) { return "lpad(extract(" + part + " from " + column + "), 2, '0')"; };
    return "extract(year from " + column + ") || '-' || " + two("month") + " || '-' || " + two("day") + " || ' ' || " +
           two("hour") + " || ':' || " + two("minute");
}

// Companies 1 and 2 exist and 99 does not, so contact 11 and event 102 are the orphans. A new row
// for a company outside this pair will not show up in the expected lists.
class ContactsAndEventsTest : public PlanFixture {
protected:
    void SetUp() override {
        // The statements hold Cyrillic literals, hence the conversion to CP1251 before they run;
        // the expected values go through the same conversion, so both sides compare as the same
        // bytes.
        for (const char* sql : {
                 "insert into customer (idcust, company) values (1, 'Ромашка')",
                 "insert into customer (idcust, company) values (2, 'Лютик')",
                 "insert into contacts (idcontacts, idcust, iduser, contact_name, contact_title, contact_dep, "
                 "contact_phone, contact_email, contact_note, datecr) values "
                 "(10, 1, 3, 'Иван Петров', 'директор', 'дирекция', '123-45-67', 'ip@romashka.ru', 'звонить утром', "
                 "'2003-05-06')",
                 "insert into contacts (idcontacts, idcust, iduser, contact_name) values (11, 99, 3, 'Без компании')",
                 "insert into contacts (idcontacts, idcust, iduser, contact_name) values (12, 2, 1, 'Анна')",
                 "insert into histtype (idhisttype, histtype) values (1, 'Прочее')",
                 "insert into histtype (idhisttype, histtype) values (2, 'Звонок')",
                 "insert into histtype (idhisttype, histtype) values (3, 'Встреча')",
                 "insert into history (idhist, idcust, iduser, idcontacts, idhisttype, datecr, history, prior, budil, "
                 "note, filepath) values (100, 1, 3, 10, 2, '2004-02-03 10:20', '+', '+', null, 'сделано', 'c:\\a.doc')",
                 "insert into history (idhist, idcust, iduser, idcontacts, idhisttype, datecr, history, prior, budil, "
                 "note) values (101, 2, 1, null, 3, null, null, null, '+', 'позвонить')",
                 "insert into history (idhist, idcust, iduser, idhisttype, note) values (102, 99, 1, 2, 'потеряно')",
                 "insert into history (idhist, idcust, iduser, idhisttype, history, prior, note) "
                 "values (103, 1, 1, 1, '-', '-', 'отложено')",
             })
            ExecSource(ToCp1251(sql));
    }
};

// Contact 11 is left behind because its company 99 has no customer row. Contact 12 shows that
// columns left out of the old row stay NULL, the date included: unlike events, contacts get no
// default date.
TEST_F(ContactsAndEventsTest, ContactsOfExistingCompaniesArrive) {
    ContactsAndEvents(run);

    const Rows expected = {
        {"10", "1", "3", ToCp1251("Иван Петров"), ToCp1251("директор"), ToCp1251("дирекция"), "123-45-67",
         "ip@romashka.ru", ToCp1251("звонить утром"), "2003-05-06 00:00"},
        {"12", "2", "1", ToCp1251("Анна"), "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"},
    };
    EXPECT_EQ(TargetRows("select CONT_ID, COMP_ID, USR_ID, CONT_NAME, CONT_TITLE, CONT_DEP, CONT_PHONE, CONT_EMAIL, "
                         "CONT_NOTE, " + Stamp("CONT_REG") + " from CONT order by CONT_ID"),
              expected);
}

// The types keep their old keys and all land in group 6.
TEST_F(ContactsAndEventsTest, EventTypesArriveAndAllButTypeOneAreDisplayed) {
    ContactsAndEvents(run);

    EXPECT_EQ(TargetRows("select EVENT_TYPE_ID, EVENT_TYPE_NAME, EVENT_TYPE_DISP, GRP_ID from EVENT_TYPE "
                         "order by EVENT_TYPE_ID"),
              (Rows{{"1", ToCp1251("Прочее"), "0", "6"},
                    {"2", ToCp1251("Звонок"), "1", "6"},
                    {"3", ToCp1251("Встреча"), "1", "6"}}));
}

TEST_F(ContactsAndEventsTest, EventsOfExistingCompaniesArriveWithDatesFlagsAndNotes) {
    ContactsAndEvents(run);

    // One old column, datecr, feeds all four dates, so they must agree: event 100 has 10:20 in
    // each, and events 101 and 103, without a date, have midnight of 2000-01-01 in each.
    const std::string allDates = Stamp("EVENT_DATE_CRT") + ", " + Stamp("EVENT_DATE_P") + ", " +
                                 Stamp("EVENT_DATE_FS") + ", " + Stamp("EVENT_DATE_FF");
    // A '+' in history gives status 1 and puts the note in EVENT_NOTE_F (event 100); NULL or '-'
    // gives status 0 and puts it in EVENT_NOTE_P (101 and 103). In the same way prior '+' becomes
    // 1 and otherwise 2, while budil '+' sets the alarm and otherwise leaves it 0. Event 102 is
    // absent because of company 99.
    const Rows expected = {
        {"100", "1", "3", "3", "2004-02-03 10:20", "2004-02-03 10:20", "2004-02-03 10:20", "2004-02-03 10:20", "1",
         ToCp1251("сделано"), "<null>", "1", "0", "2", "10", "c:\\a.doc"},
        {"101", "2", "1", "1", "2000-01-01 00:00", "2000-01-01 00:00", "2000-01-01 00:00", "2000-01-01 00:00", "0",
         "<null>", ToCp1251("позвонить"), "2", "1", "3", "<null>", "<null>"},
        {"103", "1", "1", "1", "2000-01-01 00:00", "2000-01-01 00:00", "2000-01-01 00:00", "2000-01-01 00:00", "0",
         "<null>", ToCp1251("отложено"), "2", "0", "1", "<null>", "<null>"},
    };
    // USR_ID and USR_ID_TRG both come from the single old iduser, so event 100 shows 3 twice.
    EXPECT_EQ(TargetRows("select EVENT_ID, COMP_ID, USR_ID, USR_ID_TRG, " + allDates +
                         ", EVENT_STAT, EVENT_NOTE_F, EVENT_NOTE_P, EVENT_PRIOR, EVENT_ALARM, EVENT_TYPE_ID, CONT_ID, "
                         "FLD1106 from EVENT order by EVENT_ID"),
              expected);
    // A step of 0 reads the generator without moving it. It must stand at the highest key copied,
    // 103, so that the next draw by one gives 104 and not a key already in use.
    EXPECT_EQ(TargetInt("select gen_id(EVENT_ID, 0) from rdb$database"), 103);
}

}  // namespace
}  // namespace qx::test
