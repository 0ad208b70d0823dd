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

class CopyTableRules : public TransferFixture {
protected:
    CopyTableRules() { MakeRowTables(); }

    void AddRows(int count) {
        for (int i = 1; i <= count; ++i) ExecSource(fmt::format("insert into XROW (ID) values ({})", i));
    }
};

// The engine knows no name of either schema: it applies the rules it is handed, by the exact name
// of a pair's source or target column, the first that matches.
TEST_F(CopyTableRules, AppliesOnlyTheRulesItIsHandedTheFirstThatMatches) {
    struct Case {
        const char* name;
        CopyRules rules;
        const char* expected;  // C_PLAIN of a row whose HISTORY is "-"
    };
    const std::vector<Case> cases = {
        {"no rules", {}, "-"},
        {"by source", {.columns = {BySource("HISTORY", ValueRule::PlusToFlag)}}, "0"},
        {"by target", {.columns = {ByTarget("C_PLAIN", ValueRule::PlusToFlag)}}, "0"},
        {"another letter case", {.columns = {BySource("History", ValueRule::PlusToFlag)}}, "-"},
        {"another column", {.columns = {BySource("PLAIN", ValueRule::PlusToFlag)}}, "-"},
        {"first match",
         {.columns = {BySource("HISTORY", ValueRule::PlusToPriority), ByTarget("C_PLAIN", ValueRule::PlusToFlag)}},
         "2"},
    };
    ExecSource("insert into XROW (ID, HISTORY) values (1, '-')");
    SetMap({{"ID", "XROWT_ID"}, {"HISTORY", "C_PLAIN"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExecTarget("delete from XROWT");
        CopyTable(run, "XROW", "XROWT", c.rules);
        EXPECT_EQ(TargetRows("select C_PLAIN from XROWT"), (Rows{{c.expected}}));
    }
}

TEST_F(CopyTableRules, ShowsStepAndCountsRowsFromZero) {
    AddRows(1);
    SetMap({{"ID", "XROWT_ID"}});
    CopyTable(run, "XROW", "XROWT", {});
    EXPECT_EQ(reporter.lastStep, "XROW => XROWT");
    EXPECT_EQ(reporter.lastCounter, "0");
    EXPECT_EQ(reporter.processed, 1);

    ExecSource("delete from XROW");
    AddRows(101);
    ExecTarget("delete from XROWT");
    reporter.processed = 0;
    CopyTable(run, "XROW", "XROWT", {});
    EXPECT_EQ(reporter.lastCounter, "100");
    EXPECT_EQ(reporter.processed, 3);  // rows 0, 50 and 100
    EXPECT_EQ(CountTarget("XROWT"), 101);
    EXPECT_EQ(GeneratorValue("XROWT_ID"), 101);
}

TEST_F(CopyTableRules, EmptySourceLeavesCounterButResetsAndCommits) {
    reporter.lastCounter = "previous";
    ExecTarget("insert into XROWT (XROWT_ID) values (57)");  // not yet committed
    SetMap({{"ID", "XROWT_ID"}});

    CopyTable(run, "XROW", "XROWT", {});

    EXPECT_EQ(reporter.lastCounter, "previous");
    EXPECT_EQ(reporter.processed, 0);
    EXPECT_EQ(GeneratorValue("XROWT_ID"), 57);
    run.tr2.RollbackRetaining();
    EXPECT_EQ(CountTarget("XROWT"), 1);  // the copy committed it
}

TEST_F(CopyTableRules, ReadsTheGivenQueryUnchanged) {
    AddRows(3);
    SetMap({{"ID", "XROWT_ID"}, {"TAG", "C_PLAIN"}});
    CopyTable(run, "XROW", "XROWT", {}, "select ID, 'from query' as TAG from XROW where ID > 1");
    EXPECT_EQ(TargetRows("select XROWT_ID, C_PLAIN from XROWT order by 1"),
              (Rows{{"2", "from query"}, {"3", "from query"}}));
}

TEST_F(CopyTableRules, FailingCopyLeavesItsRowsUncommitted) {
    ExecTarget("insert into XROWT (XROWT_ID) values (3)");
    CommitTarget();
    AddRows(4);  // row 3 breaks the target's key
    SetMap({{"ID", "XROWT_ID"}});

    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", {}), Error);
    run.tr2.RollbackRetaining();  // what the run does on failure

    EXPECT_EQ(TargetRows("select XROWT_ID from XROWT"), (Rows{{"3"}}));
}

TEST_F(CopyTableRules, AFailedRowNamesItsStepKeyAndColumnAfterTheEnginesText) {
    const CopyRules kOurReaderOnIdotkaz{.columns = {BySource("IDOTKAZ", ValueRule::ZeroForNull)}};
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
            CopyTable(run, "XROW", "XROWT", kOurReaderOnIdotkaz, c.query);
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

    CopyTable(run, "XROW", "XROWT", {.columns = {ByTarget("WRK_NAME", ValueRule::FirstFifty)}});

    ASSERT_EQ(reporter.warnings.size(), 1u);
    EXPECT_EQ(ToUtf8(reporter.warnings[0]), "XROW => XROWT: ID = 1, NAME обрезано до 50 символов (было 80)");
}

TEST_F(CopyTableRules, MissingColumnFails) {
    AddRows(1);
    SetMap({{"ID", "XROWT_ID"}, {"NO_SUCH", "C_PLAIN"}});
    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", {}), Error);
    SetMap({{"ID", "XROWT_ID"}, {"PLAIN", "NO_SUCH"}});
    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", {}), Error);
}

TEST_F(CopyTableRules, LeavesTheCallersCursorsAndStatementsAlone) {
    AddRows(2);
    run.sql11.Run("select ID from XROW order by ID");
    run.sql21.SetText("insert into XROWT (XROWT_ID, C_PLAIN) values (:ID, 'caller')");
    run.sql21.Param("ID").SetInteger(100);
    run.sql21.Execute();
    run.sql23.Run("select XROWT_ID from XROWT");
    SetMap({{"ID", "XROWT_ID"}});

    CopyTable(run, "XROW", "XROWT", {});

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

}  // namespace
}  // namespace qx::test
