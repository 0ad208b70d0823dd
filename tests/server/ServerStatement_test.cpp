/*
 * Writes NULL, short, long and integer values into a text blob through one prepared insert on the
 * private server, then reads them back as one string. The insert runs eight times, four in each
 * round, and a parameter keeps its value between executions. The database is made for this test
 * and dropped once the statement is closed and the transaction committed.
 */
#include <gtest/gtest.h>

#include <string>

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "server/TestServer.h"
#include "support/TestDatabases.h"

namespace qx::test {
namespace {

TEST(ServerStatement, WritesAndReadsBlobParameters) {
    TempDir dir;
    Connection db;
    try {
        db.SetParams(ThroughServer(LocalParams(dir.Path() / "b.fdb")));
    } catch (const Error& e) {
        FAIL() << "the private Firebird server did not start: " << e.what();
    }
    db.CreateDatabase(3, "WIN1251");
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run("create table t (i integer, b blob sub_type 1, s varchar(10))");
    // The engine creates the table at commit, so the insert below could not be prepared without
    // this.
    tr.CommitRetaining();

    const std::string longText(70000, 'x');
    // A NULL blob before another parameter, on the first execution: the layout of the message the
    // client sends is fixed by it.
    st.SetText("insert into t (i, b, s) values (:i, :b, :s)");
    st.Param("s").SetText("after");
    for (int round = 0; round < 2; ++round) {  // the second time on the prepared statement
        // The rounds use keys 2, 1, 3, 4 and 12, 11, 13, 14, so the ordered select tells them
        // apart.
        st.Param("i").SetInteger(2 + 10 * round);
        st.Param("b").SetNull();
        st.Execute();
        st.Param("i").SetInteger(1 + 10 * round);
        st.Param("b").SetText("short");
        st.Execute();
        st.Param("i").SetInteger(3 + 10 * round);
        st.Param("b").SetText(longText);
        st.Execute();
        st.Param("i").SetInteger(4 + 10 * round);
        st.Param("b").SetInteger(42);
        st.Execute();
    }
    st.Run("select i, b, s from t order by i");
    std::string seen;
    for (; !st.Eof(); st.Next())
        seen += std::to_string(st.Column(0).AsInteger()) + "=" + std::to_string(st.Column(1).AsText().size()) + st.Column(2).AsText() + " ";
    // Each part is key, blob length and s: the integer 42 comes back as two characters, hence
    // 4=2after.
    EXPECT_EQ(seen, "1=5after 2=0after 3=70000after 4=2after 11=5after 12=0after 13=70000after 14=2after ");
    st.Close();
    tr.Commit();
    db.DropDatabase();
}

}  // namespace
}  // namespace qx::test
