/*
 * Runs Copy over small source tables and checks how the values change on their way to the target.
 * The tests set up source tables, pass column pairs together with a TableCopy, GroupedCopy or
 * FlatCopy, and compare what arrives as text. Some rules go by the exact spelling of a column
 * name, others by the object and target column being filled. Many pairs name ID as the source of a
 * column whose expected value is not the ID: there the rule supplies the value and the pair only
 * makes the column take part. Where a generator is checked, it must stand at the highest copied
 * ID.
 */
#include "plan/RuleTable.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/Copy.h"
#include "plan/ObjectNumbers.h"
#include "schema_helpers/PasswordDigest.h"
#include "transfer/TransferFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Pairs = std::vector<ColumnPair>;

// The old schema's conventions by column name: one source row per case, all through one copy.
class ColumnRulesByName : public TransferFixture {
protected:
    ColumnRulesByName() { MakeRowTables(); }
};

// One source value and the text expected in the target. The value is pasted into the insert as it
// stands, so text needs its own SQL quotes and NULL goes without them.
struct RuleCase {
    const char* sourceColumn;
    std::string sourceValue;  // SQL literal
    const char* targetColumn;
    const char* expected;     // as text; "<null>" for NULL
};

TEST_F(ColumnRulesByName, EachColumnRule) {
    // Longer than the text expected in WRK_NAME, so the NAME case shows that a long name is cut
    // rather than refused.
    const std::string name80(80, 'n');
    // For HISTORY only an exact '+' gives 1; a leading space is enough to make it 0. PRIOR differs
    // from the other marks: its second value is 2, not 0, and NULL counts as that second value.
    // PLAIN has no rule and shows that NULL and surrounding spaces otherwise pass through
    // untouched.
    const std::vector<RuleCase> cases = {
        {"IDOTKAZ", "NULL", "C_OTKAZ", "0"},
        {"IDOTKAZ", "7", "C_OTKAZ", "7"},
        {"IDREKLAMA2", "NULL", "C_REK", "0"},
        {"IDPRICHINA2", "NULL", "C_PRICH", "0"},
        {"HISTORY", "'+'", "C_HIST", "1"},
        {"HISTORY", "'-'", "C_HIST", "0"},
        {"HISTORY", "''", "C_HIST", "0"},
        {"HISTORY", "NULL", "C_HIST", "0"},
        {"HISTORY", "' +'", "C_HIST", "0"},
        {"BUDIL", "'+'", "C_BUDIL", "1"},
        {"PRIOR", "'+'", "C_PRIOR", "1"},
        {"PRIOR", "'-'", "C_PRIOR", "2"},
        {"PRIOR", "NULL", "C_PRIOR", "2"},
        {"DATECR", "NULL", "C_DATECR", "<null>"},  // the default date is for events only
        {"DATECR", "'5.3.2004'", "C_DATECR", "05.03.2004"},
        {"UPGRADE", "'+'", "C_UPG", "1"},
        {"UCHEB", "'+'", "C_UCHEB", "1"},
        {"BACK", "'+'", "C_BACK", "1"},
        {"BACK", "NULL", "C_BACK", "0"},
        {"NAME", "'" + name80 + "'", "WRK_NAME", "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},
        {"NAME", "NULL", "WRK_NAME", ""},
        {"PLAIN", "NULL", "C_PLAIN", "<null>"},
        {"PLAIN", "' a '", "C_PLAIN", " a "},
    };
    // A case is tied to its row by position: case i has ID i + 1, so the first case is row 1. The
    // check loop below relies on the same numbering.
    for (size_t i = 0; i < cases.size(); ++i)
        ExecSource(fmt::format("insert into XROW (ID, {}) values ({}, {})", cases[i].sourceColumn, i + 1,
                               cases[i].sourceValue));
    // Every column used in the cases must have its pair here, because one copy serves them all; a
    // case on a new column needs a new pair as well.
    const Pairs pairs = {{"ID", "XROWT_ID"},       {"IDREKLAMA2", "C_REK"}, {"IDOTKAZ", "C_OTKAZ"},
                         {"IDPRICHINA2", "C_PRICH"}, {"HISTORY", "C_HIST"},   {"BUDIL", "C_BUDIL"},
                         {"PRIOR", "C_PRIOR"},       {"DATECR", "C_DATECR"},  {"UPGRADE", "C_UPG"},
                         {"UCHEB", "C_UCHEB"},       {"BACK", "C_BACK"},      {"NAME", "WRK_NAME"},
                         {"PLAIN", "C_PLAIN"}};

    Copy(run, pairs, TableCopy{"XROW", "XROWT", object::COMP});

    for (size_t i = 0; i < cases.size(); ++i) {
        const RuleCase& c = cases[i];
        const Rows rows = TargetRows(fmt::format("select {} from XROWT where XROWT_ID = {}", c.targetColumn, i + 1));
        // Stops the test at once, since the next line would read past the end of an empty result.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], c.expected) << c.sourceColumn << " = " << c.sourceValue;
    }
}

TEST_F(ColumnRulesByName, SpecialNamesMatchOnlyInTheirExactCase) {
    ExecSource("insert into XROW (ID, HISTORY, IDOTKAZ) values (1, '+', NULL)");
    // The source columns are found whatever the case; the rules are not.
    Copy(run, Pairs{{"ID", "XROWT_ID"}, {"History", "C_PLAIN"}, {"IdOtkaz", "C_OTKAZ"}},
         TableCopy{"XROW", "XROWT", object::COMP});
    // Under the exact name HISTORY the '+' would have become 1, and under IDOTKAZ the NULL would
    // have become 0. Here both arrive unchanged.
    EXPECT_EQ(TargetRows("select C_PLAIN, C_OTKAZ from XROWT"), (Rows{{"+", "<null>"}}));
}

// Covers the names that matter in a grouped copy. The member with ID 0 loses its own name 'u0' to
// the fixed "not specified" text, a NULL password is stored as the digest of empty text, and NULL
// in Reklama2 or Segmentt2 becomes empty text. VALUT_ID is paired with IDC, yet all three rows get
// 2.
TEST_F(ColumnRulesByName, ClassifierNamesAndPasswordsInTheGroupCopy) {
    MakeGroupTables();
    ExecSource("insert into XPAR values (1, 'A')");
    // The statement is converted to code page 1251 before it runs, so the password's bytes are in
    // that encoding. The digest expected below is a fixed literal and depends on those bytes.
    ExecSource(ToCp1251("insert into XCHILD (IDC, IDP, CNAME, PASS) values (1, 1, 'u1', 'пароль')"));
    ExecSource("insert into XCHILD (IDC, IDP, CNAME, PASS) values (2, 1, 'u2', NULL)");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME, PASS) values (0, 1, 'u0', NULL)");
    // Products are priced in currency 2; "REKLAMA2" in capitals is no special name.
    const Pairs pairs = {{"IDC", "XCL_ID"},          {"CNAME", "XCL_NAME"},     {"PASS", "XCL_PASS"},
                         {"Reklama2", "XCL_REK"},     {"Segmentt2", "XCL_SEG"}, {"REKLAMA2", "XCL_PLAIN"},
                         {"IDC", "VALUT_ID"}};

    Copy(run, pairs, GroupedCopy{"XPAR", "XCHILD", "XCL", object::TOV, "CNAME", "PNAME", "IDP"});

    const std::string md5Empty = PasswordDigest("");
    EXPECT_EQ(
        TargetRows("select XCL_ID, XCL_NAME, XCL_PASS, XCL_REK, XCL_SEG, XCL_PLAIN, VALUT_ID from XCL order by 1"),
        (Rows{{"0", ToCp1251("*не указано*"), md5Empty, "", "", "<null>", "2"},
              {"1", "u1", "749789E4982B0C563F6729AAC100A614", "", "", "<null>", "2"},
              {"2", "u2", md5Empty, "", "", "<null>", "2"}}));
    // The groups form a nested set, in which a parent's left and right numbers enclose those of
    // its children. With the single group A at 2 and 3, the root spans 1 to 4.
    EXPECT_EQ(TargetRows("select GRP_NAME, GRP_LFT, GRP_RGT from GRP where OBJ_ID = 38 order by GRP_LFT"),
              (Rows{{ToCp1251("Товары"), "1", "4"}, {"A", "2", "3"}}));
}

// The classifier copies without a custom query, on the tables they are made for.
class FlatRules : public TransferFixture {
protected:
    // The IDs 1 and 5 leave a gap on purpose: two rows with a highest ID of 5 tell a generator set
    // to the maximum from one set to the row count.
    FlatRules() {
        SourceDdl("create table XFLAT (ID integer, OTKAZ varchar(50))");
        ExecSource("insert into XFLAT values (1, 'named')");
        ExecSource("insert into XFLAT values (5, NULL)");
    }
};

TEST_F(FlatRules, RefusalReasonsWithoutNameGetEmptyTextUnderTheObjectsGroup) {
    Copy(run, Pairs{{"ID", "WRK_COUS_FAIL_ID"}, {"Otkaz", "WRK_COUS_FAIL_NAME"}},
         FlatCopy{"XFLAT", "WRK_COUS_FAIL", object::WRK_COUS_FAIL});

    // The group's number is read back instead of being written into the test, so the check holds
    // whatever ID the group was given.
    const std::string group = TargetText("select GRP_ID from GRP where OBJ_ID = 40");
    EXPECT_EQ(TargetRows("select WRK_COUS_FAIL_ID, WRK_COUS_FAIL_NAME, GRP_ID from WRK_COUS_FAIL order by 1"),
              (Rows{{"1", "named", group}, {"5", "", group}}));
    EXPECT_EQ(reporter.lastStep, "WRK_COUS_FAIL");
    // The highest ID, not the number of rows, which is 2.
    EXPECT_EQ(GeneratorValue("WRK_COUS_FAIL_ID"), 5);
}

TEST_F(FlatRules, OtherNamesKeepNullAndDealTypesGetTemplateTypeThree) {
    // "OTKAZ" is not the special name "Otkaz": the NULL stays.
    Copy(run, Pairs{{"ID", "WRK_TYPE_ID"}, {"OTKAZ", "WRK_TYPE_NAME"}, {"ID", "WRK_TMPL_TYPE_ID"}},
         FlatCopy{"XFLAT", "WRK_TYPE", object::WRK_TYPE});
    // WRK_TMPL_TYPE_ID is paired with ID, but 3 arrives for both ID 1 and ID 5, so the source
    // value plays no part.
    EXPECT_EQ(TargetRows("select WRK_TYPE_ID, WRK_TYPE_NAME, WRK_TMPL_TYPE_ID from WRK_TYPE order by 1"),
              (Rows{{"1", "named", "3"}, {"5", "<null>", "3"}}));
}

// Per-object rules, on the target tables they are made for.
class ObjectRules : public TransferFixture {};

// A stage with a fact date gets status 2, one without gets status 1. The IDs run the other way
// round, 1 and 2, so a plain copy of the paired ID into WRK_STAT_ID would fail.
TEST_F(ObjectRules, StageStatusFollowsTheFactDate) {
    SourceDdl("create table XSTAGE (ID integer, DATEF date)");
    ExecSource("insert into XSTAGE values (1, '1.2.2003')");
    ExecSource("insert into XSTAGE values (2, NULL)");
    Copy(run, Pairs{{"ID", "WRK_STAGE_ID"}, {"DATEF", "WRK_STAGE_DATE_F"}, {"ID", "WRK_STAT_ID"}},
         TableCopy{"XSTAGE", "WRK_STAGE", object::WRK_STAGE});
    EXPECT_EQ(TargetRows("select WRK_STAGE_ID, WRK_STAT_ID from WRK_STAGE order by 1"),
              (Rows{{"1", "2"}, {"2", "1"}}));
}

// The status picks the note that survives: '0' keeps the planned one, '1' the factual one, and the
// other becomes NULL. A missing creation date becomes 01.01.2000, while a given one is kept, read
// day first: '4.3.2005' is 4 March.
TEST_F(ObjectRules, EventsKeepOneNoteAndGetADefaultDate) {
    SourceDdl("create table XEVENT (ID integer, STAT varchar(1), NOTEP varchar(10), NOTEF varchar(10), DATECR date)");
    ExecSource("insert into XEVENT values (1, '0', 'plan', 'fact', NULL)");
    ExecSource("insert into XEVENT values (2, '1', 'plan', 'fact', '4.3.2005')");
    Copy(run,
         Pairs{{"ID", "EVENT_ID"}, {"STAT", "EVENT_STAT"}, {"NOTEP", "EVENT_NOTE_P"}, {"NOTEF", "EVENT_NOTE_F"},
               {"DATECR", "EVENT_DATE_CRT"}},
         TableCopy{"XEVENT", "EVENT", object::EVENT});
    EXPECT_EQ(TargetRows("select EVENT_ID, EVENT_NOTE_P, EVENT_NOTE_F, EVENT_DATE_CRT from EVENT order by 1"),
              (Rows{{"1", "plan", "<null>", "01.01.2000"}, {"2", "<null>", "fact", "04.03.2005"}}));
}

// No pair mentions EMAIL, so the rule takes it from the source row by itself and the table must
// have that column. The text before the angle brackets becomes the name, without its quotes, and
// the text inside them the address; NULL gives empty text in both.
TEST_F(ObjectRules, MailingRecipientIsSplit) {
    SourceDdl("create table XPACK (ID integer, EMAIL varchar(200))");
    ExecSource("insert into XPACK values (1, '\"Ivan Petrov\" <ivan@example.com>')");
    ExecSource("insert into XPACK values (2, NULL)");
    ExecSource(ToCp1251("insert into XPACK values (3, 'Пётр <пётр@пример.рф>')"));
    Copy(run, Pairs{{"ID", "PACK_ID"}, {"ID", "PACK_TO"}, {"ID", "PACK_EMAIL"}},
         TableCopy{"XPACK", "PACK", object::PACK});
    EXPECT_EQ(TargetRows("select PACK_TO, PACK_EMAIL from PACK order by PACK_ID"),
              (Rows{{"Ivan Petrov", "ivan@example.com"}, {"", ""}, {ToCp1251("Пётр"), ToCp1251("пётр@пример.рф")}}));
}

// The price is SPLAN divided by AMO, rounded to four decimals with halves going to the even digit:
// 10 / 3 gives 3.3333. A zero or NULL amount gives price 0 instead of a failed division. The buyer
// is filled only when the sale has a deal, and currency 2 and reason 0 are the same for all rows.
TEST_F(ObjectRules, SalesGetCurrencyReasonUnitPriceAndBuyer) {
    SourceDdl("create table XSALE (ID integer, SPLAN double precision, AMO double precision, WRKID integer)");
    const std::vector<std::string> rows = {
        "1, 10, 3, 5",         // 3.3333
        "2, 2, 3, 5",          // 0.6667
        "3, 10, 0, NULL",      // no amount: price 0; no deal: no buyer
        "4, 10, NULL, 5",      // NULL amount reads as 0
        "5, 0.0001, 2, 5",     // 0.00005: the half goes to the even digit 0
        "6, 0.0003, 2, 5",     // 0.00015: up to the even digit 2
    };
    for (const std::string& r : rows) ExecSource("insert into XSALE values (" + r + ")");
    const Pairs pairs = {{"ID", "SALES_ID"},    {"SPLAN", "SALES_PLAN"}, {"AMO", "SALES_AMO"},
                         {"WRKID", "WRK_ID"},   {"ID", "COMP_ID_BUY"},   {"ID", "VALUT_ID"},
                         {"ID", "TOV_COUS_ID"}, {"ID", "SALES_PRICE"}};

    Copy(run, pairs, TableCopy{"XSALE", "Sales", object::SALES});

    EXPECT_EQ(TargetRows("select SALES_ID, SALES_PRICE, COMP_ID_BUY, VALUT_ID, TOV_COUS_ID from SALES order by 1"),
              (Rows{{"1", "3.3333", "1", "2", "0"},
                    {"2", "0.6667", "2", "2", "0"},
                    {"3", "0", "<null>", "2", "0"},
                    {"4", "0", "4", "2", "0"},
                    {"5", "0", "5", "2", "0"},
                    {"6", "0.0002", "6", "2", "0"}}));
    EXPECT_EQ(GeneratorValue("SALES_ID"), 6);
}

TEST_F(ObjectRules, ClientListsGetTheOwnerGroupAndMembersAreCompanies) {
    SourceDdl("create table XLST (ID integer, REC integer)");
    ExecSource("insert into XLST values (4, 40)");
    // Must be set before the copy, which takes USR_GRP_ID from the run and not from the paired ID
    // 4.
    run.CurrentUserGroupId = 77;
    Copy(run, Pairs{{"ID", "USR_LST_ID"}, {"ID", "USR_GRP_ID"}}, TableCopy{"XLST", "USR_LST", object::USR_LST});
    EXPECT_EQ(TargetRows("select USR_LST_ID, USR_GRP_ID from USR_LST"), (Rows{{"4", "77"}}));

    // The link table has no generator: its reset is skipped, so the copy goes through.
    Copy(run, Pairs{{"ID", "USR_LST_ID"}, {"ID", "OBJ_ID"}, {"REC", "REC_ID"}},
         TableCopy{"XLST", "USR_LNK", object::USR_LNK});
    EXPECT_EQ(TargetRows("select USR_LST_ID, OBJ_ID, REC_ID from USR_LNK"), (Rows{{"4", "1", "40"}}));
}

// Only the two link tables, by their exact names, are copied without a generator reset: under any
// other spelling the reset is attempted and fails, as the tables have no key column.
TEST_F(ObjectRules, LinkTablesSkipTheResetOnlyByTheirExactNames) {
    // Left empty, so there are no rows to be refused and the outcome of each copy hangs on the
    // generator reset alone.
    SourceDdl("create table XLNK (ID integer)");
    // Each table comes in two spellings with the same object and the same pairs, so the name's
    // case is the only difference between a skipped and an attempted reset.
    const struct {
        const char* table;
        int object;
        Pairs pairs;
        bool resets;
    } cases[] = {
        {"USR_LNK", object::USR_LNK, {{"ID", "USR_LST_ID"}, {"ID", "REC_ID"}, {"ID", "OBJ_ID"}}, false},
        {"Usr_Lnk", object::USR_LNK, {{"ID", "USR_LST_ID"}, {"ID", "REC_ID"}, {"ID", "OBJ_ID"}}, true},
        {"PACK_MAT_LNK", object::PACK_MAT_LNK, {{"ID", "PACK_ID"}, {"ID", "MAT_ID"}}, false},
        {"pack_mat_lnk", object::PACK_MAT_LNK, {{"ID", "PACK_ID"}, {"ID", "MAT_ID"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        if (c.resets)
            EXPECT_THROW(Copy(run, c.pairs, TableCopy{"XLNK", c.table, c.object}), Error);
        else
            EXPECT_NO_THROW(Copy(run, c.pairs, TableCopy{"XLNK", c.table, c.object}));
    }
}

}  // namespace
}  // namespace qx::test
