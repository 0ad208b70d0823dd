/*
 * Runs statements, parameters, fields and transactions against a real database that each test
 * creates with OpenNew. The fixture supplies the connection db, the transaction tr and the
 * statement st, and most tests write a few rows, read them back through Column and Next, and check
 * one edge such as null, overflow or closing in an unusual order. The retaining commit and
 * rollback leave tr active and usable. Closing the connection ends tr, so a test that reopens it
 * must start tr again before st can run.
 */
#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Transaction.h"
#include "db/DbFixture.h"

using namespace qx;
using qx::test::DbFixture;

namespace {

class StatementTest : public DbFixture {};

// Replaces whatever text the statement had, and closes it after reading so that the caller can run
// it again. The value has to be taken before Close, because the row goes with the result. The
// table name is pasted into the SQL as it is.
int64_t Count(Statement& st, const std::string& table) {
    st.Run("select count(*) from " + table);
    int64_t n = st.Column(0).AsInt64();
    st.Close();
    return n;
}

}  // namespace

TEST_F(StatementTest, NamedParametersBindEveryOccurrence) {
    OpenNew(3);
    Ddl("create table t (a integer, b integer, s varchar(40))");
    // The parameter stands here twice and a third time inside a quoted literal, which must be
    // stored untouched. One SetInteger(7) therefore fills both a and b, and the name is found in
    // either case.
    st->SetText("insert into t (a, b, s) values (:x, :x, ':x is not a parameter')");
    st->Param("X").SetInteger(7);
    st->Execute();
    st->Param("x").SetInteger(8);  // a value stays until set again, and reads back
    EXPECT_EQ(st->Param("X").AsInteger(), 8);
    st->Execute();
    st->Run("select a, b, s from t order by a");
    EXPECT_EQ(st->Column("A").AsInteger(), 7);
    EXPECT_EQ(st->Column("b").AsInteger(), 7);
    EXPECT_EQ(st->Column(2).AsText(), ":x is not a parameter");
    st->Next();
    EXPECT_EQ(st->Column("B").AsInteger(), 8);
    st->Next();
    EXPECT_TRUE(st->Eof());
    EXPECT_THROW(st->Param("missing"), Error);
    EXPECT_THROW(st->Column("missing"), Error);
}

TEST_F(StatementTest, NullReadsAsEachReadersDefault) {
    OpenNew(3);
    Ddl("create table t (i integer, s varchar(10), n numeric(18,4), d timestamp, b blob sub_type 1)");
    Exec("insert into t values (null, null, null, null, null)");
    st->Run("select * from t");
    // Every reader is tried on each of the five column types, so a null never throws, even where
    // the type and the reader do not match. The default date is 30 December 1899, the zero day of
    // the date type.
    for (int c = 0; c < 5; ++c) {
        Field f = st->Column(c);
        EXPECT_TRUE(f.IsNull());
        EXPECT_TRUE(IsNull(f.AsVariant()));
        EXPECT_EQ(f.AsInteger(), 0);
        EXPECT_EQ(f.AsText(), "");
        EXPECT_EQ(f.AsCurrency(), Currency{});
        EXPECT_EQ(f.AsDateTime(), DateTime::FromDate(1899, 12, 30));
    }
}

TEST_F(StatementTest, IntegerReadingParsesTextAndCutsFractions) {
    OpenNew(3);
    Ddl("create table t (s varchar(10), n numeric(18,4), d double precision)");
    Exec("insert into t values (' 42 ', -2.7, 2.99)");
    Exec("insert into t values ('4.5', 0, 0)");
    Exec("insert into t values ('abc', 0, 0)");
    st->Run("select * from t");
    EXPECT_EQ(st->Column("S").AsInteger(), 42);
    // Fractions are cut toward zero and not rounded: -2.7 gives -2, not -3, and 2.99 gives 2.
    // Spaces around a number in text are ignored.
    EXPECT_EQ(st->Column("N").AsInteger(), -2);
    EXPECT_EQ(st->Column("D").AsInteger(), 2);
    EXPECT_EQ(st->Column("N").AsCurrency().ToString(), "-2.7");
    st->Next();
    // Text is held to a stricter rule than numbers: '4.5' is refused, though a numeric -2.7 is
    // read as -2.
    EXPECT_THROW(st->Column("S").AsInteger(), Error);
    st->Next();
    EXPECT_THROW(st->Column("S").AsInteger(), Error);
}

TEST_F(StatementTest, IntegerReadingRefusesWhatDoesNotFitWithTheValueNamed) {
    OpenNew(3);
    Ddl("create table t (s varchar(30), b bigint, d double precision)");
    // 4294967297 is 2^32 + 1, so keeping only its low 32 bits would quietly read as 1. The reader
    // has to notice this for text, bigint and double alike.
    Exec("insert into t values ('4294967297', 4294967297, 1e30)");
    // The second row holds the other limits: twenty nines are more than even 64 bits can hold,
    // while -2147483648 is the lowest 32-bit value and must still be accepted.
    Exec("insert into t values ('99999999999999999999', -2147483648, -2147483648)");
    st->Run("select * from t");
    struct Case {
        const char* column;
        const char* message;  // UTF-8
    };
    for (const Case& c : {Case{"S", "Значение 4294967297 не умещается в целое число"},
                          Case{"B", "Значение 4294967297 не умещается в целое число"},
                          Case{"D", "Значение 1e+30 не умещается в целое число"}}) {
        try {
            (void)st->Column(c.column).AsInteger();
            ADD_FAILURE() << c.column;
        } catch (const Error& e) {
            // The message is converted first because the expected texts in this source are UTF-8.
            EXPECT_EQ(ToUtf8(e.what()), c.message);
        }
    }
    EXPECT_EQ(st->Column("B").AsInt64(), 4294967297);
    st->Next();
    // Text too long for 64 bits is reported as not being an integer, in other words than the "does
    // not fit" message for a value that parses but is too wide for 32 bits.
    try {
        (void)st->Column("S").AsInt64();
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(ToUtf8(e.what()), "Значение '99999999999999999999' не является целым числом");
    }
    EXPECT_EQ(st->Column("B").AsInteger(), -2147483648);
    EXPECT_EQ(st->Column("D").AsInteger(), -2147483648);
}

TEST_F(StatementTest, EmptyTextIntoNonTextParameterIsNull) {
    OpenNew(3);
    Ddl("create table t (i integer, d timestamp, s varchar(5))");
    st->SetText("insert into t values (:i, :d, :s)");
    // The rule depends on the type of the target column, not on the setter: SetText and SetVariant
    // both turn an empty text into null for the integer and the timestamp, while the varchar keeps
    // it as an empty text.
    st->Param("i").SetText("");
    st->Param("d").SetVariant(std::string());
    st->Param("s").SetText("");
    st->Execute();
    st->Run("select i, d, s from t");
    EXPECT_TRUE(st->Column("I").IsNull());
    EXPECT_TRUE(st->Column("D").IsNull());
    EXPECT_FALSE(st->Column("S").IsNull());
}

TEST_F(StatementTest, DialectOneDateIsTimestampAndNumericIsDouble) {
    OpenNew(1, "WIN1251");
    EXPECT_EQ(db->Dialect(), 1);
    Ddl("create table t (d date, m numeric(15,2), r double precision)");
    st->SetText("insert into t values (:d, :m, :r)");
    // In dialect 1 a date column also holds the time, so 13:14:15 has to come back. In dialect 3
    // the same column would keep the day alone.
    st->Param("d").SetDate(DateTime::FromParts(2003, 4, 5, 13, 14, 15));
    st->Param("m").SetCurrency(Currency::Parse("1234.56"));
    st->Param("r").SetText("31.5");
    st->Execute();
    st->Run("select d, m, r from t");
    EXPECT_EQ(st->Column("D").AsDateTime(), DateTime::FromParts(2003, 4, 5, 13, 14, 15));
    // Dialect 1 stores numeric(15,2) as a double, and the variant shows that. AsCurrency must
    // still give exactly 1234.56, with no trace of the binary fraction.
    EXPECT_TRUE(std::holds_alternative<double>(st->Column("M").AsVariant()));
    EXPECT_EQ(st->Column("M").AsCurrency().ToString(), "1234.56");
    EXPECT_EQ(st->Column("R").AsCurrency().ToString(), "31.5");
}

TEST_F(StatementTest, RequestedDialectIsLoweredToTheDatabases) {
    OpenNew(1, "WIN1251");
    db->Close();
    // Asks for dialect 3 on a database created with dialect 1; the open succeeds and the
    // connection takes the database's dialect.
    Connection again(test::LocalParams(file, "WIN1251", 3));
    again.Open();
    EXPECT_EQ(again.Dialect(), 1);
}

TEST_F(StatementTest, TextKeepsItsWindows1251BytesWithoutCharacterSet) {
    OpenNew(3);  // the connection declares no character set
    Ddl("create table t (s varchar(40), b blob sub_type 1)");
    std::string text = ToCp1251("Счёт №5 «Ромашка» ЯЮЩ ящ");
    // A blob segment holds at most 65535 bytes, so 70000 must be written and read in several
    // pieces and joined without loss. Bytes above 7F would also show up any conversion on the way.
    std::string longText(70000, '\xE9');  // more than one segment
    st->SetText("insert into t values (:s, :b)");
    st->Param("s").SetText(text);
    st->Param("b").SetText(text + longText);
    st->Execute();
    st->Run("select s, b from t");
    EXPECT_EQ(st->Column("S").AsText(), text);
    EXPECT_EQ(st->Column("B").AsText(), text + longText);
}

TEST_F(StatementTest, RowsAffectedCountsChangedRowsOnly) {
    OpenNew(3);
    Ddl("create table t (a integer)");
    for (int i = 0; i < 3; ++i) Exec("insert into t values (1)");
    st->Run("update t set a = 2 where a = 1");
    // Three rows match the update. A change that matches nothing reports 0, while a select, which
    // changes nothing by nature, reports -1, so callers can tell the two apart.
    EXPECT_EQ(st->RowsAffected(), 3);
    st->Run("delete from t where a = 5");
    EXPECT_EQ(st->RowsAffected(), 0);
    st->Run("select a from t");
    EXPECT_EQ(st->RowsAffected(), -1);
}

TEST_F(StatementTest, CommitRetainingKeepsCursorsAndPreparedStatements) {
    OpenNew(3);
    Ddl("create table t (a integer)");
    Ddl("create table u (a integer)");
    for (int i = 1; i <= 3; ++i) Exec("insert into t values (" + std::to_string(i) + ")");
    // A second statement on the same connection and transaction, so its inserts and commits happen
    // while the cursor of st is still open.
    Statement insert(*db, *tr);
    insert.SetText("insert into u values (:a)");
    st->Run("select a from t order by a");
    int seen = 0;
    while (!st->Eof()) {
        insert.Param("a").SetInteger(st->Column(0).AsInteger());
        insert.Execute();
        // A plain commit would close the open cursor and end the loop after its first row. The
        // retaining one keeps both the cursor and the prepared insert, so all 3 rows are seen and
        // copied.
        tr->CommitRetaining();
        ++seen;
        st->Next();
    }
    EXPECT_EQ(seen, 3);
    // Count runs on this same statement, which refuses to execute while a result is open, so it
    // has to be closed first.
    st->Close();
    EXPECT_EQ(Count(*st, "u"), 3);
    EXPECT_THROW(([&] { st->Run("select a from t"); st->Execute(); })(), Error);  // still open
}

TEST_F(StatementTest, RollbackRetainingUndoesWorkSinceTheLastCommit) {
    OpenNew(3);
    Ddl("create table t (a integer)");
    Exec("insert into t values (1)");
    // This commit is the point the rollback returns to: row 1 stays and row 2 goes, which leaves a
    // count of 1.
    tr->CommitRetaining();
    Exec("insert into t values (2)");
    tr->RollbackRetaining();
    EXPECT_TRUE(tr->IsActive());
    EXPECT_EQ(Count(*st, "t"), 1);
}

TEST_F(StatementTest, ClosingTheConnectionRollsBackItsActiveTransaction) {
    OpenNew(3);
    Ddl("create table t (a integer)");
    Exec("insert into t values (1)");
    tr->CommitRetaining();
    Exec("insert into t values (2)");
    // An insert and an update are both pending when the connection closes. Had Close committed
    // them, the select below would find 10 and 2 instead of the single 1.
    Exec("update t set a = 10 where a = 1");
    db->Close();
    EXPECT_FALSE(tr->IsActive());
    db->Open();
    // Close ended the transaction, and reopening the connection does not start it again.
    tr->Start();
    st->Run("select a from t");  // the statement prepares again after the reconnection
    EXPECT_EQ(st->Column(0).AsInteger(), 1);
    st->Next();
    EXPECT_TRUE(st->Eof());
}

// A statement never runs on a handle of an earlier attachment: closed, it refuses; reopened, it
// prepares again; and it may outlive its connection and transaction objects, refusing every use.
TEST_F(StatementTest, StatementRefusesOrPreparesAgainAcrossACloseAndOutlivesItsObjects) {
    OpenNew(3);
    Ddl("create table t (a integer)");
    Exec("insert into t values (5)");
    tr->CommitRetaining();
    st->SetText("select a from t where a = :a");
    st->Param("a").SetInteger(5);
    st->Execute();
    EXPECT_EQ(st->Column(0).AsInteger(), 5);

    db->Close();
    EXPECT_TRUE(st->Eof());  // the open result went with the attachment
    EXPECT_THROW(st->Execute(), Error);
    EXPECT_THROW(st->Column(0), Error);

    db->Open();
    // An open connection is not enough: the transaction ended with the earlier attachment, and the
    // statement refuses until it is started again.
    EXPECT_THROW(st->Execute(), Error);  // no transaction yet
    tr->Start();
    st->Param("a").SetInteger(5);
    st->Execute();
    EXPECT_EQ(st->Column(0).AsInteger(), 5);

    // Objects destroyed in the wrong order: the statement refuses, and destroying it is safe.
    auto orphan = std::make_unique<Statement>(*db, *tr);
    orphan->Run("select count(*) from t");
    st.reset();
    tr.reset();
    EXPECT_THROW(orphan->Run("select count(*) from t"), Error);
    auto transaction = std::make_unique<Transaction>(*db);
    // The connection goes while the transaction and the orphan still refer to it. Both must find
    // that out and throw, and the resets at the end run their destructors with no connection left.
    db.reset();
    EXPECT_THROW(transaction->Start(), Error);
    EXPECT_THROW(transaction->Database(), Error);
    EXPECT_THROW(orphan->Database(), Error);
    orphan.reset();
    transaction.reset();
}

TEST_F(StatementTest, FieldsRefuseOnceTheStatementHasAnotherText) {
    OpenNew(3);
    Ddl("create table t (a integer, b varchar(10))");
    st->SetText("insert into t (a, b) values (:a, :b)");
    Field a = st->Param("a");
    a.SetInteger(1);
    st->Param("b").SetText("x");
    st->Execute();
    st->SetText("insert into t (a, b) values (:a, :b)");  // the same text keeps its fields
    a.SetInteger(2);
    // The new select has a column a as well, but the kept field belongs to the insert's
    // parameters. It must refuse both writing and reading instead of reaching a value of the new
    // text.
    st->Run("select b, a from t");
    EXPECT_THROW(a.SetInteger(3), Error);
    EXPECT_THROW(a.AsInteger(), Error);
}

TEST_F(StatementTest, EveryAttachmentHasAUserName) {
    OpenNew(3);
    EXPECT_EQ(db->AttachedUserNames().size(), 1u);
    // Opening a second attachment to the same file raises the number of names from 1 to 2, since
    // the list has an entry for each attachment.
    Connection second(test::LocalParams(file));
    second.Open();
    auto names = db->AttachedUserNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "SYSDBA");
}

TEST_F(StatementTest, ErrorsCarryTheEnginesText) {
    OpenNew(3);
    try {
        st->Run("select * from no_such_table");
        FAIL();
    } catch (const Error& e) {
        // The engine turns unquoted names into capitals, so its message has the table name in
        // upper case.
        EXPECT_NE(std::string(e.what()).find("NO_SUCH_TABLE"), std::string::npos) << e.what();
    }
    Connection missing(test::LocalParams(dir.Path() / "missing.fdb"));
    try {
        missing.Open();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Database(), missing.Name());  // the error says which database it concerns
    }
    // Our own reader errors are in the operator's language and name what is missing.
    st->SetText("select 1 as one from rdb$database");
    try {
        // The text was set but never run, and the column lookup already knows that "two" is not
        // there.
        st->Column("two");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(ToUtf8(e.what()).find("нет колонки two"), std::string::npos) << ToUtf8(e.what());
    }
}

// Rows read ahead on a thread of their own are the rows read one by one, blobs included; a row the
// engine cannot compute stops the reading there with the engine's error, and closing in the middle
// leaves the statement ready for the next execution.
TEST_F(StatementTest, ReadAheadGivesTheSameRowsAndStopsAtAFailingRow) {
    OpenNew(3);
    Ddl("create table t (i integer, note blob sub_type 1)");
    st->SetText("insert into t values (:i, :note)");
    for (int i = 1; i <= 700; ++i) {
        st->Param("i").SetInteger(i);
        // Blob sizes go through 0 to 6000 bytes: row 6 has 6000, row 7 is empty, row 8 has 1000.
        // The loop below works out the same size from the row number.
        st->Param("note").SetText(std::string(static_cast<size_t>(i % 7) * 1000, static_cast<char>('a' + i % 26)));
        st->Execute();
    }
    // Row 600 divides by zero. The 599 rows before it must all be handed out before the error
    // appears, even if the reader met it earlier.
    st->Run("select i, note, 1000 / (i - 600) as q from t");  // unsorted: computed as each row is fetched
    st->ReadAhead();
    int row = 0;
    try {
        for (; !st->Eof(); st->Next()) {
            ++row;
            ASSERT_EQ(st->Column("I").AsInteger(), row);
            ASSERT_EQ(st->Column("NOTE").AsText().size(), static_cast<size_t>(row % 7) * 1000);
        }
        FAIL() << "the row dividing by zero was read";
    } catch (const Error& e) {
        EXPECT_EQ(row, 599);
        EXPECT_NE(std::string(e.what()).find("divide by zero"), std::string::npos) << e.what();
    }
    // After the error the result counts as finished, though rows 600 to 700 were not delivered.
    EXPECT_TRUE(st->Eof());
    st->Close();

    st->Run("select i from t order by i");
    st->ReadAhead();
    // Run already stands on the first row, so 100 steps lead to row 101.
    for (int i = 1; i <= 100; ++i) st->Next();
    EXPECT_EQ(st->Column(0).AsInteger(), 101);
    st->Close();  // the reader stops though rows are left
    st->Run("select count(*) from t");
    EXPECT_EQ(st->Column(0).AsInteger(), 700);
}

TEST_F(StatementTest, WarningsAreNoErrors) {
    // The dialect matters here: in dialect 3 the engine refuses an ambiguous column name with an
    // error.
    OpenNew(1, "WIN1251");
    Ddl("create table a (id integer, x integer)");
    Ddl("create table b (id integer, y integer)");
    Exec("insert into a values (1, 1)");
    Exec("insert into b values (1, 2)");
    // The old dialect only warns about the ambiguous "id".
    EXPECT_NO_THROW(st->Run("select x, y from a join b on b.id = a.id where id = 1"));
}
