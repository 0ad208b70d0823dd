#include "transfer/CopyTable.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "transfer/TransferFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// One source row per column rule case; all of them go through one copy.
class CopyTableRules : public TransferFixture {
protected:
    CopyTableRules() {
        SourceDdl(
            "create table XROW (ID integer not null, IDREKLAMA2 integer, IDOTKAZ integer, IDPRICHINA2 integer,"
            " HISTORY varchar(2), BUDIL varchar(2), PRIOR varchar(2), DATECR date, UPGRADE varchar(2),"
            " UCHEB varchar(2), BACK varchar(2), NAME varchar(80), PLAIN varchar(20))");
        TargetDdl(
            "create table XROWT (XROWT_ID integer not null primary key, C_REK integer, C_OTKAZ integer,"
            " C_PRICH integer, C_HIST char(1), C_BUDIL char(1), C_PRIOR integer, C_DATECR timestamp,"
            " C_UPG char(1), C_UCHEB char(1), C_BACK char(1), WRK_NAME varchar(50), C_PLAIN varchar(20))");
        TargetDdl("create generator XROWT_ID");
    }

    void MapAllRules() {
        SetMap({{"ID", "XROWT_ID"}, {"IDREKLAMA2", "C_REK"}, {"IDOTKAZ", "C_OTKAZ"}, {"IDPRICHINA2", "C_PRICH"},
                {"HISTORY", "C_HIST"}, {"BUDIL", "C_BUDIL"}, {"PRIOR", "C_PRIOR"}, {"DATECR", "C_DATECR"},
                {"UPGRADE", "C_UPG"}, {"UCHEB", "C_UCHEB"}, {"BACK", "C_BACK"}, {"NAME", "WRK_NAME"},
                {"PLAIN", "C_PLAIN"}});
    }

    void AddRows(int count) {
        for (int i = 1; i <= count; ++i) ExecSource(fmt::format("insert into XROW (ID) values ({})", i));
    }
};

struct RuleCase {
    const char* sourceColumn;
    std::string sourceValue;  // SQL literal
    const char* targetColumn;
    const char* expected;     // as text; "<null>" for NULL
};

TEST_F(CopyTableRules, EachColumnRule) {
    const std::string name80(80, 'n');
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
    for (size_t i = 0; i < cases.size(); ++i)
        ExecSource(fmt::format("insert into XROW (ID, {}) values ({}, {})", cases[i].sourceColumn, i + 1,
                               cases[i].sourceValue));
    MapAllRules();

    CopyTable(run, "XROW", "XROWT", 1);

    for (size_t i = 0; i < cases.size(); ++i) {
        const RuleCase& c = cases[i];
        const Rows rows = TargetRows(fmt::format("select {} from XROWT where XROWT_ID = {}", c.targetColumn, i + 1));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0], c.expected) << c.sourceColumn << " = " << c.sourceValue;
    }
}

TEST_F(CopyTableRules, SpecialNamesMatchOnlyInTheirExactCase) {
    ExecSource("insert into XROW (ID, HISTORY, IDOTKAZ) values (1, '+', NULL)");
    // The source columns are found whatever the case; the rules are not.
    SetMap({{"ID", "XROWT_ID"}, {"History", "C_PLAIN"}, {"IdOtkaz", "C_OTKAZ"}});
    CopyTable(run, "XROW", "XROWT", 1);
    EXPECT_EQ(TargetRows("select C_PLAIN, C_OTKAZ from XROWT"), (Rows{{"+", "<null>"}}));
}

TEST_F(CopyTableRules, ShowsStepAndCountsRowsFromZero) {
    AddRows(1);
    SetMap({{"ID", "XROWT_ID"}});
    CopyTable(run, "XROW", "XROWT", 1);
    EXPECT_EQ(reporter.lastStep, "XROW => XROWT");
    EXPECT_EQ(reporter.lastCounter, "0");
    EXPECT_EQ(reporter.processed, 1);

    ExecSource("delete from XROW");
    AddRows(101);
    ExecTarget("delete from XROWT");
    reporter.processed = 0;
    CopyTable(run, "XROW", "XROWT", 1);
    EXPECT_EQ(reporter.lastCounter, "100");
    EXPECT_EQ(reporter.processed, 3);  // rows 0, 50 and 100
    EXPECT_EQ(CountTarget("XROWT"), 101);
    EXPECT_EQ(GeneratorValue("XROWT_ID"), 101);
}

TEST_F(CopyTableRules, EmptySourceLeavesCounterButResetsAndCommits) {
    reporter.lastCounter = "previous";
    ExecTarget("insert into XROWT (XROWT_ID) values (57)");  // not yet committed
    SetMap({{"ID", "XROWT_ID"}});

    CopyTable(run, "XROW", "XROWT", 1);

    EXPECT_EQ(reporter.lastCounter, "previous");
    EXPECT_EQ(reporter.processed, 0);
    EXPECT_EQ(GeneratorValue("XROWT_ID"), 57);
    run.tr2.RollbackRetaining();
    EXPECT_EQ(CountTarget("XROWT"), 1);  // the copy committed it
}

TEST_F(CopyTableRules, ReadsTheGivenQueryUnchanged) {
    AddRows(3);
    SetMap({{"ID", "XROWT_ID"}, {"TAG", "C_PLAIN"}});
    CopyTable(run, "XROW", "XROWT", 1, "select ID, 'from query' as TAG from XROW where ID > 1");
    EXPECT_EQ(TargetRows("select XROWT_ID, C_PLAIN from XROWT order by 1"),
              (Rows{{"2", "from query"}, {"3", "from query"}}));
    EXPECT_EQ(run.sql12.Text(), "select ID, 'from query' as TAG from XROW where ID > 1");
    EXPECT_EQ(run.sql22.Text(), "insert into XROWT (XROWT_ID, C_PLAIN)\rValues (:XROWT_ID, :C_PLAIN)");
}

TEST_F(CopyTableRules, FailingCopyLeavesItsRowsUncommitted) {
    ExecTarget("insert into XROWT (XROWT_ID) values (3)");
    CommitTarget();
    AddRows(4);  // row 3 breaks the target's key
    SetMap({{"ID", "XROWT_ID"}});

    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", 1), Error);
    run.tr2.RollbackRetaining();  // what the run does on failure

    EXPECT_EQ(TargetRows("select XROWT_ID from XROWT"), (Rows{{"3"}}));
}

TEST_F(CopyTableRules, AFailedRowNamesItsStepKeyAndColumnAfterTheEnginesText) {
    struct Case {
        const char* name;
        const char* sourceSql;
        const char* query;  // the copy's own query, or ""
        const char* place;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"engine refuses the row", "insert into XROW (ID, PLAIN) values (3, 'a')", "",
         "Ошибка при копировании XROW => XROWT: запись ID = 3."},
        {"our reader refuses a value", "insert into XROW (ID, PLAIN) values (5, 'x7')",
         "select ID, PLAIN as IDOTKAZ from XROW", "Ошибка при копировании XROW => XROWT: запись ID = 5, колонка IDOTKAZ."},
    };
    ExecTarget("insert into XROWT (XROWT_ID) values (3)");
    CommitTarget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecSource("delete from XROW");
        ExecSource(c.sourceSql);
        SetMap({{"ID", "XROWT_ID"}, {"IDOTKAZ", "C_OTKAZ"}});
        if (!*c.query) SetMap({{"ID", "XROWT_ID"}});
        std::string message;
        try {
            CopyTable(run, "XROW", "XROWT", 1, c.query);
        } catch (const Error& e) {
            message = ToUtf8(e.what());
        }
        run.tr2.RollbackRetaining();
        const std::string advice =
            "\rИсправьте эту запись в базе данных Tarvik 1 и повторите конвертацию со свежей базой данных Tarvik 2.";
        ASSERT_GT(message.size(), advice.size()) << message;
        EXPECT_TRUE(message.ends_with(c.place + advice)) << message;
        EXPECT_NE(message.find('\n'), std::string::npos) << message;  // the engine's text comes first
    }
}

TEST_F(CopyTableRules, EveryDealNameCutToFiftyIsReported) {
    ExecSource(fmt::format("insert into XROW (ID, NAME) values (1, '{}')", std::string(80, 'n')));
    ExecSource(fmt::format("insert into XROW (ID, NAME) values (2, '{}')", std::string(50, 'n')));
    SetMap({{"ID", "XROWT_ID"}, {"NAME", "WRK_NAME"}});

    CopyTable(run, "XROW", "XROWT", 1);

    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(ToUtf8(reporter.warnings[0]), "XROW => XROWT: ID = 1, NAME обрезано до 50 символов (было 80)");
}

TEST_F(CopyTableRules, MissingColumnFails) {
    AddRows(1);
    SetMap({{"ID", "XROWT_ID"}, {"NO_SUCH", "C_PLAIN"}});
    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", 1), Error);
    SetMap({{"ID", "XROWT_ID"}, {"PLAIN", "NO_SUCH"}});
    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", 1), Error);
}

TEST_F(CopyTableRules, LeavesTheCallersCursorsAndStatementsAlone) {
    AddRows(2);
    run.sql11.Run("select ID from XROW order by ID");
    run.sql21.SetText("insert into XROWT (XROWT_ID, C_PLAIN) values (:ID, 'caller')");
    run.sql21.Param("ID").SetInteger(100);
    run.sql21.Execute();
    run.sql23.Run("select XROWT_ID from XROWT");
    SetMap({{"ID", "XROWT_ID"}});

    CopyTable(run, "XROW", "XROWT", 1);

    // The caller's source cursor goes on from where it stood, after the commit retaining too.
    EXPECT_EQ(run.sql11.Column("ID").AsInteger(), 1);
    run.sql11.Next();
    ASSERT_FALSE(run.sql11.Eof());
    EXPECT_EQ(run.sql11.Column("ID").AsInteger(), 2);
    EXPECT_FALSE(run.sql23.Eof());
    EXPECT_EQ(run.sql23.Column(0).AsInteger(), 100);
    run.sql21.Param("ID").SetInteger(101);
    run.sql21.Execute();
    EXPECT_EQ(CountTarget("XROWT", "C_PLAIN = 'caller'"), 2);
}

// Per-object rules, on the target tables they are made for.
class CopyTableObjects : public TransferFixture {};

TEST_F(CopyTableObjects, StageStatusFollowsTheFactDate) {
    SourceDdl("create table XSTAGE (ID integer, DATEF date)");
    ExecSource("insert into XSTAGE values (1, '1.2.2003')");
    ExecSource("insert into XSTAGE values (2, NULL)");
    SetMap({{"ID", "WRK_STAGE_ID"}, {"DATEF", "WRK_STAGE_DATE_F"}, {"ID", "WRK_STAT_ID"}});
    CopyTable(run, "XSTAGE", "WRK_STAGE", 4);
    EXPECT_EQ(TargetRows("select WRK_STAGE_ID, WRK_STAT_ID from WRK_STAGE order by 1"),
              (Rows{{"1", "2"}, {"2", "1"}}));
}

TEST_F(CopyTableObjects, EventsKeepOneNoteAndGetADefaultDate) {
    SourceDdl("create table XEVENT (ID integer, STAT varchar(1), NOTEP varchar(10), NOTEF varchar(10), DATECR date)");
    ExecSource("insert into XEVENT values (1, '0', 'plan', 'fact', NULL)");
    ExecSource("insert into XEVENT values (2, '1', 'plan', 'fact', '4.3.2005')");
    SetMap({{"ID", "EVENT_ID"}, {"STAT", "EVENT_STAT"}, {"NOTEP", "EVENT_NOTE_P"}, {"NOTEF", "EVENT_NOTE_F"},
            {"DATECR", "EVENT_DATE_CRT"}});
    CopyTable(run, "XEVENT", "EVENT", 8);
    EXPECT_EQ(TargetRows("select EVENT_ID, EVENT_NOTE_P, EVENT_NOTE_F, EVENT_DATE_CRT from EVENT order by 1"),
              (Rows{{"1", "plan", "<null>", "01.01.2000"}, {"2", "<null>", "fact", "04.03.2005"}}));
}

TEST_F(CopyTableObjects, MailingRecipientIsSplit) {
    SourceDdl("create table XPACK (ID integer, EMAIL varchar(200))");
    ExecSource("insert into XPACK values (1, '\"Ivan Petrov\" <ivan@example.com>')");
    ExecSource("insert into XPACK values (2, NULL)");
    ExecSource(ToCp1251("insert into XPACK values (3, 'Пётр <пётр@пример.рф>')"));
    SetMap({{"ID", "PACK_ID"}, {"ID", "PACK_TO"}, {"ID", "PACK_EMAIL"}});
    CopyTable(run, "XPACK", "PACK", 10);
    EXPECT_EQ(TargetRows("select PACK_TO, PACK_EMAIL from PACK order by PACK_ID"),
              (Rows{{"Ivan Petrov", "ivan@example.com"}, {"", ""}, {ToCp1251("Пётр"), ToCp1251("пётр@пример.рф")}}));
}

TEST_F(CopyTableObjects, SalesGetCurrencyReasonUnitPriceAndBuyer) {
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
    SetMap({{"ID", "SALES_ID"}, {"SPLAN", "SALES_PLAN"}, {"AMO", "SALES_AMO"}, {"WRKID", "WRK_ID"},
            {"ID", "COMP_ID_BUY"}, {"ID", "VALUT_ID"}, {"ID", "TOV_COUS_ID"}, {"ID", "SALES_PRICE"}});

    CopyTable(run, "XSALE", "Sales", 11);

    EXPECT_EQ(TargetRows("select SALES_ID, SALES_PRICE, COMP_ID_BUY, VALUT_ID, TOV_COUS_ID from SALES order by 1"),
              (Rows{{"1", "3.3333", "1", "2", "0"},
                    {"2", "0.6667", "2", "2", "0"},
                    {"3", "0", "<null>", "2", "0"},
                    {"4", "0", "4", "2", "0"},
                    {"5", "0", "5", "2", "0"},
                    {"6", "0.0002", "6", "2", "0"}}));
    EXPECT_EQ(GeneratorValue("SALES_ID"), 6);
}

TEST_F(CopyTableObjects, ClientListsGetTheOwnerGroupAndMembersAreCompanies) {
    SourceDdl("create table XLST (ID integer, REC integer)");
    ExecSource("insert into XLST values (4, 40)");
    run.CurrentUserGroupId = 77;
    SetMap({{"ID", "USR_LST_ID"}, {"ID", "USR_GRP_ID"}});
    CopyTable(run, "XLST", "USR_LST", 20);
    EXPECT_EQ(TargetRows("select USR_LST_ID, USR_GRP_ID from USR_LST"), (Rows{{"4", "77"}}));

    // The link table has no generator: its reset is skipped, so the copy goes through.
    SetMap({{"ID", "USR_LST_ID"}, {"ID", "OBJ_ID"}, {"REC", "REC_ID"}});
    CopyTable(run, "XLST", "USR_LNK", 21);
    EXPECT_EQ(TargetRows("select USR_LST_ID, OBJ_ID, REC_ID from USR_LNK"), (Rows{{"4", "1", "40"}}));
}

}  // namespace
}  // namespace qx::test
