/*
 * Tests the value rules and the building of the insert statement as plain functions, without a
 * database.
 */
#include "transfer/ValueRules.h"

#include <gtest/gtest.h>

#include "db/DateTime.h"
#include "transfer/InsertText.h"

namespace qx {
namespace {

// The whole text must be "+": one blank beside it or a second plus already gives flag 0 and
// priority 2.
TEST(ValueRules, OnlyAPlusAloneSetsAFlag) {
    for (const char* other : {"", "-", " ", " +", "+ ", "++", "1"}) {
        EXPECT_EQ(PlusToFlag(other), "0") << "'" << other << "'";
        EXPECT_EQ(PlusToPriority(other), 2) << "'" << other << "'";
    }
    EXPECT_EQ(PlusToFlag("+"), "1");
    EXPECT_EQ(PlusToPriority("+"), 1);
}

// Only NULL is replaced. A date keeps its time of day, and a value that is no date passes
// unchanged.
TEST(ValueRules, MissingDateBecomesFirstOfJanuary2000) {
    EXPECT_EQ(NullDateToDefault(Null{}), Variant(DateTime::FromDate(2000, 1, 1)));
    const Variant date = DateTime::FromParts(2003, 4, 5, 6, 7, 8);
    EXPECT_EQ(NullDateToDefault(date), date);
    EXPECT_EQ(NullDateToDefault(Variant(std::string("x"))), Variant(std::string("x")));
}

// Parameters bear their columns' names. The third argument puts GRP_ID first in both lists.
TEST(InsertText, NamesEveryTargetColumnAndItsParameter) {
    EXPECT_EQ(InsertText("COMP", {"COMP_ID", "USR_ID"}),
              "insert into COMP (COMP_ID, USR_ID)\rValues (:COMP_ID, :USR_ID)");
    EXPECT_EQ(InsertText("STAGE", {"STAGE_ID", "STAGE_NAME"}, true),
              "insert into STAGE (GRP_ID, STAGE_ID, STAGE_NAME)\rValues (:GRP_ID, :STAGE_ID, :STAGE_NAME)");
    EXPECT_EQ(InsertText("X", {"A"}), "insert into X (A)\rValues (:A)");
}

}  // namespace
}  // namespace qx
