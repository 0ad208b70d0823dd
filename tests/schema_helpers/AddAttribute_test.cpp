/*
 * Tests AddAttribute, which adds a text column to COMP and a row describing it to FLD. The
 * column's name is built from the next value of the generator FLD_ID and handed back through the
 * last argument, while errors go to the reporter and not to the caller. The tests note the
 * generator and the highest sort place before the call, then compare FLD and the system tables
 * after it. Schema changes are completed by a commit, so the column is looked up only after
 * CommitTarget.
 */
#include "schema_helpers/AddAttribute.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/PlanFixture.h"

namespace qx::test {
namespace {

class AddAttributeTest : public PlanFixture {
protected:
    // A step of 0 reads the generator without moving it, and the next real step gives one more.
    // Call this before AddAttribute: afterwards it already points at the following attribute.
    int64_t NextFldId() { return TargetInt("select gen_id(FLD_ID, 0) from rdb$database") + 1; }
    int64_t CompanyMaxSort() { return TargetInt("select max(FLD_SORT) from FLD where OBJ_ID = 1"); }

    // Declared type and length of a COMP column; no row when the column does not exist.
    std::vector<std::vector<std::string>> CompColumn(const std::string& name) {
        // A column's type is kept with the domain that rdb$field_source names, hence the join. The
        // system tables hold unquoted names in capitals, so the name must be passed in capitals
        // too.
        return TargetRows(
            "select f.rdb$field_type, f.rdb$character_length from rdb$relation_fields r "
            "join rdb$fields f on f.rdb$field_name = r.rdb$field_source "
            "where r.rdb$relation_name = 'COMP' and r.rdb$field_name = '" + name + "'");
    }
};

TEST_F(AddAttributeTest, AddsTextColumnAndRegistryRow) {
    const int64_t id = NextFldId();
    const int64_t sort = CompanyMaxSort();
    const std::string caption = ToCp1251("Дата рождения директора");

    std::string name;
    AddAttribute(run.sql21, reporter, caption, 50, name);

    EXPECT_TRUE(reporter.attributeErrors.empty());
    // With the generator at 499, for example, the name is FLD500_ID.
    EXPECT_EQ(name, "FLD" + std::to_string(id) + "_ID");
    CommitTarget();

    // 37 is the engine's VARCHAR.
    EXPECT_EQ(CompColumn(name), (std::vector<std::vector<std::string>>{{"37", "50"}}));
    const auto row = TargetRows(
        "select FLD_ID, OBJ_ID, TAB_ID, FLD_NAME, FLD_CAPT, FLD_TYPE, FLD_SIZE, FLD_PK_ORD, FLD_NAME_ORD, "
        "FLD_FTYPE, FLD_NOTNULL, FLD_DEFAULT, FLD_SORT, FLD_DISP, FLD_READONLY, FLD_TYPES, FLD_SQL, FLD_PARAMS "
        "from FLD where FLD_NAME = '" + name + "'");
    // The order follows the select above. The new row repeats the highest sort place found before
    // the call, not one more, and 37 is the same engine type as in the column check.
    const std::vector<std::vector<std::string>> expected = {
        {std::to_string(id), "1", "79", name, caption, "2", "50", "-1", "-1", "37", "0", "", std::to_string(sort),
         "1", "0", "", "", ""}};
    // The message shows the caption in readable form; without the test for an empty result, a
    // missing row would make row[0] read past the end.
    EXPECT_EQ(row, expected) << ToUtf8(row.empty() ? std::string() : row[0][4]);
}

TEST_F(AddAttributeTest, EveryAttributeOfOneRunSharesTheHighestSortPlace) {
    const int64_t sort = CompanyMaxSort();
    // With a highest place of 0 the test could not tell a copied place from the default for an
    // empty table.
    ASSERT_GT(sort, 0);

    std::string first, second;
    AddAttribute(run.sql21, reporter, "A", 10, first);
    AddAttribute(run.sql21, reporter, "B", 20, second);

    EXPECT_NE(first, second);
    const auto sorts = TargetRows("select FLD_SORT from FLD where FLD_NAME in ('" + first + "', '" + second + "')");
    EXPECT_EQ(sorts, (std::vector<std::vector<std::string>>{{std::to_string(sort)}, {std::to_string(sort)}}));
}

TEST_F(AddAttributeTest, FirstCompanyAttributeGetsSortZero) {
    // With no rows left, max(FLD_SORT) is null, and the new row must get 0 instead of that null.
    ExecTarget("delete from FLD where OBJ_ID = 1");
    CommitTarget();

    std::string name;
    AddAttribute(run.sql21, reporter, "A", 10, name);

    EXPECT_EQ(TargetInt("select FLD_SORT from FLD where FLD_NAME = '" + name + "'"), 0);
    // Checked apart from the value, so that a null read as the number 0 cannot pass.
    EXPECT_FALSE(TargetIsNull("select FLD_SORT from FLD where FLD_NAME = '" + name + "'"));
}

// The parameter is the column length handed to AddAttribute.
class AddAttributeRefused : public AddAttributeTest, public ::testing::WithParamInterface<int> {};

TEST_P(AddAttributeRefused, ShowsTheErrorUndoesEarlierAttributesAndKeepsTheName) {
    std::string earlier;
    AddAttribute(run.sql21, reporter, "A", 10, earlier);
    ASSERT_TRUE(reporter.attributeErrors.empty());

    // Taken after the first call, so it is the number the refused attribute will use. Generators
    // stand outside transactions and do not go back when the work is undone.
    const int64_t id = NextFldId();
    std::string name = "previous";
    AddAttribute(run.sql21, reporter, "B", GetParam(), name);  // a length the engine refuses

    ASSERT_EQ(reporter.attributeErrors.size(), 1u);
    const std::string head = ToCp1251("Ошибка создания нового атрибута!\r");
    const std::string& box = reporter.attributeErrors[0];
    EXPECT_EQ(box.substr(0, head.size()), head) << ToUtf8(box);
    EXPECT_GT(box.size(), head.size()) << "the engine's message follows";
    // The name is set although no such column exists, so a caller cannot take a filled name for
    // success.
    EXPECT_EQ(name, "FLD" + std::to_string(id) + "_ID");

    // The transaction goes on, without the earlier attribute.
    EXPECT_EQ(CountTarget("FLD", "FLD_NAME = '" + earlier + "'"), 0);
    EXPECT_EQ(CountTarget("FLD", "FLD_NAME = '" + name + "'"), 0);
    CommitTarget();
    EXPECT_TRUE(CompColumn(earlier).empty());
    EXPECT_TRUE(CompColumn(name).empty());
}

// A VARCHAR needs at least one character and holds at most 32765 bytes, so 0 and 40000 lie on
// either side of the range. The tests are named Length0 and Length40000.
INSTANTIATE_TEST_SUITE_P(RefusedLengths, AddAttributeRefused, ::testing::Values(0, 40000),
                         [](const ::testing::TestParamInfo<int>& info) { return "Length" + std::to_string(info.param); });

TEST_F(AddAttributeTest, FailureBeforeTheNameIsFormedLeavesTheCallersName) {
    // Without the generator no number can be drawn, so the failure comes before there is a name to
    // hand back. Unlike a refused length, it leaves the argument as it was.
    ExecTarget("drop generator FLD_ID");
    CommitTarget();

    std::string name = "FLD7_ID";
    AddAttribute(run.sql21, reporter, "A", 10, name);

    EXPECT_EQ(name, "FLD7_ID");
    EXPECT_EQ(reporter.attributeErrors.size(), 1u);
}

}  // namespace
}  // namespace qx::test
