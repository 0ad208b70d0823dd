/*
 * Tests CopyFlatTable, which copies a source table into a target table as one flat list, placing
 * its rows in the group that GRP holds for a given object. Each test sets a column map, runs the
 * copy and reads the target back, including the key generator.
 */
#include "transfer/CopyFlatTable.h"

#include "db/Encoding.h"
#include "db/Error.h"
#include "transfer/TransferFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class CopyFlatTableTest : public TransferFixture {
protected:
    CopyFlatTableTest() {
        // Two rows are enough: one with a name and one with NULL, under keys with a gap between
        // them.
        SourceDdl("create table XFLAT (ID integer, OTKAZ varchar(50))");
        ExecSource("insert into XFLAT values (1, 'named')");
        ExecSource("insert into XFLAT values (5, NULL)");
    }
};

TEST_F(CopyFlatTableTest, FilesEveryRowUnderTheObjectsGroupWithTheRulesItIsHanded) {
    // ID feeds two target columns, but the fixed value rule wins for the second: WRK_TMPL_TYPE_ID
    // becomes 7 in both rows, not 1 and 5.
    SetMap({{"ID", "WRK_TYPE_ID"}, {"OTKAZ", "WRK_TYPE_NAME"}, {"ID", "WRK_TMPL_TYPE_ID"}});
    CopyRules rules;
    rules.columns = {BySource("OTKAZ", ValueRule::EmptyForNull)};
    rules.rows = {FixedInteger{"WRK_TMPL_TYPE_ID", 7}};
    CopyFlatTable(run, "XFLAT", "WRK_TYPE", 42, rules);

    const std::string group = TargetText("select GRP_ID from GRP where OBJ_ID = 42");
    EXPECT_EQ(TargetRows("select WRK_TYPE_ID, WRK_TYPE_NAME, WRK_TMPL_TYPE_ID, GRP_ID from WRK_TYPE order by 1"),
              (Rows{{"1", "named", "7", group}, {"5", "", "7", group}}));
    EXPECT_EQ(reporter.lastStep, "WRK_TYPE");
    EXPECT_EQ(GeneratorValue("WRK_TYPE_ID"), 5);
}

TEST_F(CopyFlatTableTest, EmptySourceStillResetsAndCommits) {
    ExecSource("delete from XFLAT");
    ExecTarget("insert into STAGE (STAGE_ID) values (9)");
    SetMap({{"ID", "STAGE_ID"}, {"OTKAZ", "STAGE_NAME"}});
    CopyFlatTable(run, "XFLAT", "STAGE", 28, {});
    // With no source rows, the generator follows the highest key already in the target, 9.
    EXPECT_EQ(GeneratorValue("STAGE_ID"), 9);
    // A rollback discards uncommitted work, so the row still counted below had been committed.
    run.tr2.RollbackRetaining();
    EXPECT_EQ(CountTarget("STAGE"), 1);
}

TEST_F(CopyFlatTableTest, ObjectWithoutGroupFailsBeforeAnyRow) {
    ExecTarget("delete from GRP where OBJ_ID = 28");
    SetMap({{"ID", "STAGE_ID"}, {"OTKAZ", "STAGE_NAME"}});
    try {
        CopyFlatTable(run, "XFLAT", "STAGE", 28, {});
        FAIL() << "copied without a group";
    } catch (const Error& e) {
        const std::string message = ToUtf8(e.what());
        EXPECT_NE(message.find("GRP"), std::string::npos) << message;
        // The spaces around 28 keep a longer number such as 128 from matching.
        EXPECT_NE(message.find(" 28 "), std::string::npos) << message;
    }
    EXPECT_EQ(CountTarget("STAGE"), 0);
}

}  // namespace
}  // namespace qx::test
