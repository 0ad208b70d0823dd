/*
 * Tests CopyGroupedTable and its helpers GetRootGrp and AttachToRootGrp. The copy turns parent
 * rows into groups below an object's root group and files each child row under its parent's group,
 * or under the root if it has none. Groups form a nested set: the bounds GRP_LFT and GRP_RGT of a
 * group enclose those of the groups inside it. The tests fill the source, call Copy, then compare
 * Groups and Children with the expected rows.
 */
#include "transfer/CopyGroupedTable.h"

#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "transfer/TransferFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Parents XPAR(IDP, PNAME) and children XCHILD(IDC, IDP, CNAME, ...) go into XCL under groups of
// object 901, whose root group 1001 the test places in GRP. The row of key 0 is named as the rules say.
class CopyGroupedTableTest : public TransferFixture {
protected:
    static constexpr int kObject = 901;

    CopyGroupedTableTest() {
        MakeGroupTables();
        // Bounds 1 and 2 describe a root with nothing inside it.
        ExecTarget(fmt::format(
            "insert into GRP (GRP_ID, OBJ_ID, GRP_NAME, GRP_LFT, GRP_RGT) values (1001, {}, 'root', 1, 2)", kObject));
        SetMap({{"IDC", "XCL_ID"}, {"CNAME", "XCL_NAME"}});
    }

    // The object is a parameter so that a test can name one that has no root group.
    void Copy(int object = kObject) {
        CopyRules rules;
        rules.notSpecifiedName = "(none)";
        CopyGroupedTable(run, GroupedCopy{"XPAR", "XCHILD", "XCL", object, "CNAME", "PNAME", "IDP"}, rules);
    }

    Rows Groups(int object = kObject) {
        // Ordering by the left bound lists the root first and then its groups from left to right.
        return TargetRows(fmt::format(
            "select GRP_NAME, GRP_LFT, GRP_RGT from GRP where OBJ_ID = {} order by GRP_LFT", object));
    }
    // Each child with the name of its group.
    Rows Children() {
        return TargetRows("select c.XCL_ID, c.XCL_NAME, g.GRP_NAME from XCL c join GRP g on g.GRP_ID = c.GRP_ID"
                          " order by c.XCL_ID");
    }
};

// Parents are inserted as 3, 1, 2 but must come out as A, B, C, so insertion order must not decide
// the layout.
TEST_F(CopyGroupedTableTest, ThreeParentsMakeThreeGroupsSideBySide) {
    ExecSource("insert into XPAR values (3, 'C')");
    ExecSource("insert into XPAR values (1, 'A')");
    ExecSource("insert into XPAR values (2, 'B')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (10, 1, 'a2')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (11, 1, 'a1')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (12, 3, 'c1')");
    const int64_t grpBefore = GeneratorValue("GRP_ID");

    Copy();

    // Each group takes two numbers, so the groups get 2-3, 4-5 and 6-7, and the root closes at 2 *
    // 3 + 2 = 8. B has no children and still gets its group.
    EXPECT_EQ(Groups(), (Rows{{"root", "1", "8"}, {"A", "2", "3"}, {"B", "4", "5"}, {"C", "6", "7"}}));
    EXPECT_EQ(Children(), (Rows{{"10", "a2", "A"}, {"11", "a1", "A"}, {"12", "c1", "C"}}));
    // Only the three new groups draw on the generator; the root was inserted with a key chosen by
    // the test.
    EXPECT_EQ(GeneratorValue("GRP_ID"), grpBefore + 3);
    EXPECT_EQ(GeneratorValue("XCL_ID"), 12);
    EXPECT_EQ(reporter.lastStep, "XCL");
    run.tr2.RollbackRetaining();
    EXPECT_EQ(CountTarget("XCL"), 3);  // committed
}

TEST_F(CopyGroupedTableTest, EmptyParentTableNarrowsTheRoot) {
    // Starts the root too wide, so that the bounds 1 and 2 expected below prove they were
    // recalculated.
    ExecTarget(fmt::format("update GRP set GRP_RGT = 10 where GRP_ID = 1001"));
    Copy();
    EXPECT_EQ(Groups(), (Rows{{"root", "1", "2"}}));
    EXPECT_EQ(CountTarget("XCL"), 0);
    EXPECT_EQ(GeneratorValue("XCL_ID"), 0);
}

// Child 0 goes to the root and takes the rule's name although its link to parent 1 is valid. Child
// 2, linked to 0, lands in N, the group of the NULL key. Children 3 and 4 have no matching parent
// and fall to the root. Two groups make the root close at 2 * 2 + 2 = 6.
TEST_F(CopyGroupedTableTest, NotSpecifiedAndOrphanChildrenGoToTheRoot) {
    ExecSource("insert into XPAR values (1, 'A')");
    ExecSource("insert into XPAR values (NULL, 'N')");  // a NULL key collects the children linked to 0
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (0, 1, 'whatever')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (1, 1, 'a')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (2, 0, 'zero link')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (3, NULL, 'no parent')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (4, 99, 'gone parent')");

    Copy();

    EXPECT_EQ(Groups(), (Rows{{"root", "1", "6"}, {"A", "2", "3"}, {"N", "4", "5"}}));
    EXPECT_EQ(Children(), (Rows{{"0", "(none)", "root"},
                                {"1", "a", "A"},
                                {"2", "zero link", "N"},
                                {"3", "no parent", "root"},
                                {"4", "gone parent", "root"}}));
}

// Here key 0 also lacks a parent, so the renaming has to work for orphans too, even with no parent
// rows at all.
TEST_F(CopyGroupedTableTest, OrphanWithKeyZeroIsNamedNotSpecified) {
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (0, NULL, 'whatever')");
    Copy();
    EXPECT_EQ(Children(), (Rows{{"0", "(none)", "root"}}));
    EXPECT_EQ(Groups(), (Rows{{"root", "1", "2"}}));
}

TEST_F(CopyGroupedTableTest, MissingRootGroupFailsAndItsWorkRollsBack) {
    ExecSource("insert into XPAR values (1, 'A')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (1, 1, 'a')");
    // Committing the setup first means the rollback below undoes only what the failed copy did;
    // the root group of kObject must still be found at the end.
    CommitTarget();

    try {
        Copy(902);
        FAIL() << "no root group, no failure";
    } catch (const Error& e) {
        EXPECT_EQ(ToUtf8(e.what()), "Нет данных для GetRootGrp");
    }
    run.tr2.RollbackRetaining();

    EXPECT_EQ(CountTarget("GRP", "OBJ_ID = 902"), 0);
    EXPECT_EQ(CountTarget("XCL"), 0);
    EXPECT_THROW(GetRootGrp(run, 902), Error);
    EXPECT_EQ(GetRootGrp(run, kObject), 1001);
}

// Both rows start in group 5, so the unchanged 5 of key 1 shows that the update is limited to key
// 0.
TEST_F(CopyGroupedTableTest, AttachToRootGrpMovesOnlyKeyZero) {
    ExecTarget("insert into XCL (XCL_ID, GRP_ID) values (0, 5)");
    ExecTarget("insert into XCL (XCL_ID, GRP_ID) values (1, 5)");
    AttachToRootGrp(run, "XCL", "XCL_ID", kObject);
    EXPECT_EQ(TargetRows("select XCL_ID, GRP_ID from XCL order by 1"), (Rows{{"0", "1001"}, {"1", "5"}}));
}

TEST_F(CopyGroupedTableTest, MapWithoutTheKeyColumnFailsAtTheFirstChild) {
    ExecSource("insert into XPAR values (1, 'A')");
    ExecSource("insert into XCHILD (IDC, IDP, CNAME) values (1, 1, 'a')");
    // This map lacks the IDC entry, which leaves XCL_ID without a source column. The child row
    // above is there so that the copy reaches a row that needs the key.
    SetMap({{"CNAME", "XCL_NAME"}});
    EXPECT_THROW(Copy(), Error);
}

}  // namespace
}  // namespace qx::test
