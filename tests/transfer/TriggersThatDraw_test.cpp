/*
 * Tests WhatMayDraw, which searches a trigger's source for ways to draw generator values and
 * answers with a phrase, or with an empty text when it finds none.
 */
#include "transfer/TriggersThatDraw.h"

#include <gtest/gtest.h>

#include "db/Encoding.h"

namespace qx::test {
namespace {

// What a trigger's source says it may draw, past its comments and quoted texts.
TEST(WhatMayDraw, FindsDrawsAndWhatMayDrawInTurn) {
    // Letter case, blanks before the bracket and a quoted generator name must not hide a draw. The
    // last three cases come close without counting: INSERTING and UPDATING are conditions and not
    // statements, words inside comments and quotes are no code, and GEN_IDX only begins like
    // GEN_ID.
    const struct {
        const char* source;
        const char* what;  // UTF-8; empty: draws nothing
    } cases[] = {
        {"as begin new.ID = gen_id(G_ID, 1); end", "берёт значения генератора"},
        {"AS BEGIN NEW.ID = GEN_ID ( \"Site Numbers\" , 1); END", "берёт значения генератора"},
        {"as begin new.ID = next value for G; end", "берёт значения генератора"},
        {"as begin execute procedure NUMBER_IT; end", "вызывает процедуру или запрос"},
        {"as begin execute statement 'select 1 from rdb$database' into :x; end", "вызывает процедуру или запрос"},
        {"as begin insert into LOG (WHAT) values ('new'); end", "пишет в другие таблицы"},
        {"as begin update or insert into T (A) values (1) matching (A); end", "пишет в другие таблицы"},
        {"as begin if (inserting or updating) then new.last_update = 'now'; end", ""},
        {"as begin /* gen_id(G, 1) */ new.A = 'gen_id(G, 1)'; -- execute procedure P\n end", ""},
        {"as begin new.GEN_IDX = 1; new.NOTE = 'insert'; end", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToUtf8(WhatMayDraw(c.source)), c.what) << c.source;
}

}  // namespace
}  // namespace qx::test
