#include <gtest/gtest.h>

#include "db/DbFixture.h"
#include "db/InsertBatch.h"

using namespace qx;
using qx::test::DbFixture;

namespace {

class InsertBatchTest : public DbFixture {};

// A block the engine refuses is undone whole, but not its draws: an insert that draws its key in the
// text is never gathered, whatever way the text spells the draw.
TEST_F(InsertBatchTest, AnInsertThatDrawsAKeyIsNeverBatched) {
    OpenNew(3);
    Ddl("create table t (id integer, s varchar(40))");
    Ddl("create generator t_id");
    st->SetText("insert into t (id, s) values (:id, :s)");
    EXPECT_NE(InsertBatch::For(*st), nullptr);
    for (const char* text : {"insert into t (id, s) values (Gen_ID(t_id, 1), :s)",
                             "insert into t (id, s) values (next value for t_id, :s)"}) {
        st->SetText(text);
        EXPECT_EQ(InsertBatch::For(*st), nullptr) << text;
    }
}

}  // namespace
