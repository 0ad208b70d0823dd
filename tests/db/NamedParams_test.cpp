/*
 * Checks the rewriting of :name parameters into ? markers, with the names listed in marker order
 * and folded to upper case.
 */
#include "db/NamedParams.h"

#include <gtest/gtest.h>

using qx::ToPositional;

TEST(NamedParams, RewritesNamesOutsideLiteralsAndComments) {
    struct Case {
        const char* text;
        const char* positional;
        std::vector<std::string> names;
    };
    // A name used twice gives two markers and two entries, as :id and :Id do. A doubled quote does
    // not end a literal, and :1 stays as it is, since a digit does not start a name.
    const Case cases[] = {
        {"insert into t (a, b) values (:a, :B)", "insert into t (a, b) values (?, ?)", {"A", "B"}},
        {"select * from t where x = :id or y = :Id", "select * from t where x = ? or y = ?", {"ID", "ID"}},
        {"select ':no' from t where a = :yes", "select ':no' from t where a = ?", {"YES"}},
        {"select 'it''s :no' from t", "select 'it''s :no' from t", {}},
        {"select \"A:B\" from t -- :no\nwhere a = :p", "select \"A:B\" from t -- :no\nwhere a = ?", {"P"}},
        {"select /* :no */ a from t where b = :p1_x$", "select /* :no */ a from t where b = ?", {"P1_X$"}},
        {"select a from t where b = :1", "select a from t where b = :1", {}},
    };
    for (const Case& c : cases) {
        auto p = ToPositional(c.text);
        EXPECT_EQ(p.text, c.positional) << c.text;
        EXPECT_EQ(p.markerNames, c.names) << c.text;
    }
}
