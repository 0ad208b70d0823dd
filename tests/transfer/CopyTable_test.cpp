/*
 * Tests CopyTable, which carries the rows of a source table, or of a query on it, into a target
 * table along the run's column map. A test fills XROW, sets the map, runs the copy and then looks
 * at XROWT, its generator, the reporter or the error thrown. The map has to be set before the
 * copy, which finds it in the run. Target rows stay uncommitted until the test or the copy commits
 * them, so a rollback retaining afterwards shows what the copy made durable.
 */
#include "transfer/CopyTable.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/PreparedTexts.h"
#include "transfer/TransferFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Names in the RDB$ tables are padded with blanks to a fixed width, and an error message quotes
// them without that padding.
std::string TrimmedText(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class CopyTableRules : public TransferFixture {
protected:
    CopyTableRules() { MakeRowTables(); }

    // Leaves every column but ID NULL. Each call numbers from 1 again: XROW has no key and would
    // take the duplicates, which would then collide on XROWT's primary key.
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
    // The value '-' tells the outcomes apart: PlusToFlag makes it 0, PlusToPriority makes it 2,
    // and a pair without a matching rule carries it over as it is. In the last case both rules fit
    // the pair HISTORY to C_PLAIN, so 2 and not 0 shows that the earlier one decides.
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
        // Every case copies the same row with ID 1, which would break XROWT's primary key if the
        // row of the case before were still there.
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
    // With 101 rows the last one has the zero-based index 100, so it is itself a row that gets
    // reported.
    AddRows(101);
    ExecTarget("delete from XROWT");
    reporter.processed = 0;
    CopyTable(run, "XROW", "XROWT", {});
    EXPECT_EQ(reporter.lastCounter, "100");
    EXPECT_EQ(reporter.processed, 3);  // rows 0, 50 and 100
    EXPECT_EQ(CountTarget("XROWT"), 101);
    // The generator ends at the highest key copied, so the next key drawn would be 102.
    EXPECT_EQ(GeneratorValue("XROWT_ID"), 101);
}

TEST_F(CopyTableRules, EmptySourceLeavesCounterButResetsAndCommits) {
    // A text that no copy writes: finding it afterwards shows that the counter was not touched.
    reporter.lastCounter = "previous";
    ExecTarget("insert into XROWT (XROWT_ID) values (57)");  // not yet committed
    SetMap({{"ID", "XROWT_ID"}});

    CopyTable(run, "XROW", "XROWT", {});

    EXPECT_EQ(reporter.lastCounter, "previous");
    EXPECT_EQ(reporter.processed, 0);
    // Nothing was copied, yet the generator moves to 57, the highest key already in the table.
    EXPECT_EQ(GeneratorValue("XROWT_ID"), 57);
    run.tr2.RollbackRetaining();
    EXPECT_EQ(CountTarget("XROWT"), 1);  // the copy committed it
}

TEST_F(CopyTableRules, ReadsTheGivenQueryUnchanged) {
    AddRows(3);
    SetMap({{"ID", "XROWT_ID"}, {"TAG", "C_PLAIN"}});
    // The map's source names are looked up in the query's columns: XROW has no TAG. The condition
    // leaves out ID 1, so rows 2 and 3 alone show that the query was used as given.
    CopyTable(run, "XROW", "XROWT", {}, "select ID, 'from query' as TAG from XROW where ID > 1");
    EXPECT_EQ(TargetRows("select XROWT_ID, C_PLAIN from XROWT order by 1"),
              (Rows{{"2", "from query"}, {"3", "from query"}}));
}

TEST_F(CopyTableRules, FailingCopyLeavesItsRowsUncommitted) {
    ExecTarget("insert into XROWT (XROWT_ID) values (3)");
    // Committed, so that the rollback below keeps this row and takes away only what the failing
    // copy put in.
    CommitTarget();
    AddRows(4);  // row 3 breaks the target's key
    SetMap({{"ID", "XROWT_ID"}});

    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", {}), Error);
    run.tr2.RollbackRetaining();  // what the run does on failure

    EXPECT_EQ(TargetRows("select XROWT_ID from XROWT"), (Rows{{"3"}}));
}

// The row's place in the old database, then the column: the new database's one that refused its value
// (found after the failure from what the new table declares), or the old one our reader could not take.
TEST_F(CopyTableRules, AFailedRowNamesItsStepKeyAndColumnAfterTheEnginesText) {
    // The rule touches IDOTKAZ alone, so it plays no part in the first two cases, which map PLAIN.
    // In the third it meets the text 'x7' that the query passes under that name, and the place
    // expected is then a column of XROW, not of XROWT.
    const CopyRules kOurReaderOnIdotkaz{.columns = {BySource("IDOTKAZ", ValueRule::ZeroForNull)}};
    struct Case {
        const char* name;
        const char* sourceSql;
        const char* query;  // the copy's own query, or ""
        bool plainColumn;   // the map carries PLAIN to C_PLAIN, else IDOTKAZ to C_OTKAZ
        std::string place;  // UTF-8
    };
    ExecTarget("insert into XROWT (XROWT_ID) values (3)");
    CommitTarget();
    // XROWT's primary key is declared without a name, so the engine chooses one, and the expected
    // message needs it.
    const std::string key = TrimmedText(TargetText(
        "select RDB$CONSTRAINT_NAME from RDB$RELATION_CONSTRAINTS where RDB$RELATION_NAME = 'XROWT' "
        "and RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"));
    // In the second case 'a' and the twenty digits make 21 characters for C_PLAIN, a varchar(20).
    const std::vector<Case> cases = {
        {"a key the new table holds already", "insert into XROW (ID, PLAIN) values (3, 'a')", "", true,
         "Ошибка при копировании XROW => XROWT: запись ID = 3 таблицы XROW, колонка XROWT_ID таблицы XROWT: "
         "значение 3 уже есть в этой таблице (ключ " + key + ")."},
        {"a text longer than its column", "insert into XROW (ID, PLAIN) values (4, 'a')",
         "select ID, PLAIN || '12345678901234567890' as PLAIN from XROW", true,
         "Ошибка при копировании XROW => XROWT: запись ID = 4 таблицы XROW, колонка C_PLAIN таблицы XROWT: "
         "длина текста 21 символ, а колонка вмещает 20 символов."},
        {"our reader refuses a value", "insert into XROW (ID, PLAIN) values (5, 'x7')",
         "select ID, PLAIN as IDOTKAZ from XROW", false,
         "Ошибка при копировании XROW => XROWT: запись ID = 5 таблицы XROW, колонка IDOTKAZ таблицы XROW."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message names the failing row by its ID, so no row of an earlier case may be left to
        // fail first.
        ExecSource("delete from XROW");
        ExecSource(c.sourceSql);
        if (c.plainColumn)
            SetMap({{"ID", "XROWT_ID"}, {"PLAIN", "C_PLAIN"}});
        else
            SetMap({{"ID", "XROWT_ID"}, {"IDOTKAZ", "C_OTKAZ"}});
        std::string message;
        try {
            CopyTable(run, "XROW", "XROWT", kOurReaderOnIdotkaz, c.query);
        } catch (const Error& e) {
            message = ToUtf8(e.what());
        }
        // Brings XROWT back to the committed row 3 before the next case.
        run.tr2.RollbackRetaining();
        // The break before the advice is a bare carriage return and the place holds no line break,
        // so a line feed found below must stand ahead of both.
        const std::string advice =
            "\rИсправьте эту запись в базе данных Tarvik 1 и повторите конвертацию со свежей базой данных Tarvik 2.";
        // Ends the test when nothing was thrown, as the message is then empty.
        ASSERT_GT(message.size(), advice.size()) << message;
        EXPECT_TRUE(message.ends_with(c.place + advice)) << message;
        EXPECT_NE(message.find('\n'), std::string::npos) << message;  // the engine's text comes first
    }
}

// The new table's declarations are read only once a row has failed: a copy that succeeds asks nothing
// of the system tables.
TEST_F(CopyTableRules, TheNewTablesDeclarationsAreReadOnlyAfterARowFails) {
    // RDB$RELATION_FIELDS is where the engine lists a table's columns, so a prepared text that
    // names it has asked for declarations.
    auto asksSystemTables = [](const std::vector<std::string>& texts) {
        for (const std::string& text : texts)
            if (text.find("RDB$RELATION_FIELDS") != std::string::npos) return true;
        return false;
    };
    AddRows(3);
    SetMap({{"ID", "XROWT_ID"}, {"PLAIN", "C_PLAIN"}});
    RecordPreparedTexts(true);
    CopyTable(run, "XROW", "XROWT", {});
    EXPECT_FALSE(asksSystemTables(PreparedTexts()));

    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", {}), Error);  // the keys are taken now
    EXPECT_TRUE(asksSystemTables(PreparedTexts()));
    RecordPreparedTexts(false);
}

TEST_F(CopyTableRules, EveryDealNameCutToFiftyIsReported) {
    ExecSource(fmt::format("insert into XROW (ID, NAME) values (1, '{}')", std::string(80, 'n')));
    // Exactly 50 characters is the bound: this name fits uncut and must give no warning, so one
    // warning in all is expected.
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
    // SetMap replaces the earlier pairs, so this second failure comes from the target's missing
    // column and not from the source's.
    SetMap({{"ID", "XROWT_ID"}, {"PLAIN", "NO_SUCH"}});
    EXPECT_THROW(CopyTable(run, "XROW", "XROWT", {}), Error);
}

TEST_F(CopyTableRules, LeavesTheCallersCursorsAndStatementsAlone) {
    AddRows(2);
    // Three statements are left in use across the copy: a source cursor on its first row, a
    // prepared insert, and a target cursor on key 100. The copy has to work with statements of its
    // own to leave them so.
    run.sql11.Run("select ID from XROW order by ID");
    run.sql21.SetText("insert into XROWT (XROWT_ID, C_PLAIN) values (:ID, 'caller')");
    // Key 100 keeps clear of keys 1 and 2, which the copy brings.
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
    // A full commit would have closed this cursor; a commit retaining leaves it open on its row.
    EXPECT_FALSE(run.sql23.Eof());
    EXPECT_EQ(run.sql23.Column(0).AsInteger(), 100);
    // The text is not set again: the insert must still be prepared with the caller's SQL. The
    // copied rows have NULL in C_PLAIN, so the count finds keys 100 and 101 only.
    run.sql21.Param("ID").SetInteger(101);
    run.sql21.Execute();
    EXPECT_EQ(CountTarget("XROWT", "C_PLAIN = 'caller'"), 2);
}

}  // namespace
}  // namespace qx::test
