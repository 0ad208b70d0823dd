/*
 * Tests RefusingColumns, which is given a table and the values meant for it and answers which
 * columns refuse them and why. The fixture builds one table, XREF, whose columns cover lengths,
 * number ranges, dates, domains, checks and keys. Each case passes its values through the target's
 * transaction and compares the columns found, in their order, and the reasons. XREF keeps its
 * single row throughout, so the cases do not influence one another.
 */
#include "transfer/RefusingColumns.h"

#include <string>
#include <utility>
#include <vector>

#include "db/Encoding.h"
#include "transfer/TransferFixture.h"

namespace qx::test {
namespace {

class RefusingColumnsTest : public TransferFixture {
protected:
    // The domains come before the table because C_POS and C_REQ are declared with them.
    RefusingColumnsTest() {
        TargetDdl("create domain XPOS as integer check (value > 0)");
        TargetDdl("create domain XREQ as varchar(10) not null");
        TargetDdl(
            "create table XREF (XREF_ID integer not null, C_TEXT varchar(5), C_CHAR char(2), C_SMALL smallint,"
            " C_INT integer, C_NUM numeric(4,2), C_BIG numeric(18,4), C_DATE date, C_STAMP timestamp, C_POS XPOS,"
            " C_REQ XREQ, C_NOTNULL integer not null, C_FLAG char(1) check (C_FLAG in ('0', '1')),"
            " C_LOW integer, C_HIGH integer, C_BLOB blob sub_type 1, C_UTF varchar(5) character set utf8,"
            " constraint PK_XREF primary key (XREF_ID), constraint UQ_XREF unique (C_INT),"
            " constraint CK_XREF_RANGE check (C_LOW <= C_HIGH))");
        // The key cases clash with this row: XREF_ID 7 and C_INT 70 are taken. C_REQ and C_NOTNULL
        // are filled only because they refuse NULL. The row stays uncommitted and is seen because
        // RefusingColumns is given the same transaction.
        ExecTarget("insert into XREF (XREF_ID, C_INT, C_REQ, C_NOTNULL) values (7, 70, 'r', 0)");
    }
};

struct Expected {
    // The name as the table declares it, in capitals, even where the value was given under
    // "c_text".
    const char* column;
    const char* why;  // UTF-8, the whole text, or its beginning followed by "..."
};

// What the engine itself refuses (a length, a range, a type, NULL, a check, a key), found from what
// the system tables declare; values that fit, and columns the table lacks, name nothing.
TEST_F(RefusingColumnsTest, NamesEachColumnWhoseDeclarationTheValueBreaksAndWhy) {
    struct Case {
        const char* name;
        // Only the columns listed here are judged: a case with C_TEXT alone expects no word about
        // the NOT NULL columns it leaves out.
        std::vector<WrittenValue> values;
        std::vector<Expected> expected;
    };
    // Numbers behind some cases: numeric(4,2) is kept as a 16-bit integer of hundredths, so 327.67
    // (32767) still fits while 400.5 would need 40050. The INTEGER limit is 2147483647, below
    // 3000000000. Blanks at the end matter only once the text without them is too long: "abcde"
    // with three blanks passes, "abcdef" with two is reported with all 8 characters. The UTF-8
    // texts take two bytes a letter, so five letters are ten bytes and still fit varchar(5).
    const std::vector<Case> cases = {
        {"everything fits",
         {{"XREF_ID", int64_t{2}}, {"C_TEXT", std::string("abcde")}, {"C_CHAR", std::string("ab")},
          {"C_SMALL", int64_t{32767}}, {"C_INT", int64_t{5}}, {"C_NUM", 327.67}, {"C_BIG", Currency{123456789}},
          {"C_DATE", DateTime::FromDate(2001, 2, 3)}, {"C_STAMP", std::string("03.02.2001 10:00")},
          {"C_POS", int64_t{1}}, {"C_REQ", std::string("r")}, {"C_NOTNULL", int64_t{0}}, {"C_FLAG", std::string("1")},
          {"C_LOW", int64_t{1}}, {"C_HIGH", int64_t{2}}, {"C_BLOB", std::string(40000, 'b')}},
         {}},
        {"text longer than its column", {{"C_TEXT", std::string("abcdef")}},
         {{"C_TEXT", "длина текста 6 символов, а колонка вмещает 5 символов"}}},
        {"trailing blanks are no part of the length", {{"C_TEXT", std::string("abcde   ")}}, {}},
        // Counted as the engine counts: characters of the column's set, blanks at the end included.
        {"too long with blanks at the end", {{"C_TEXT", std::string("abcdef  ")}},
         {{"C_TEXT", "длина текста 8 символов, а колонка вмещает 5 символов"}}},
        {"UTF-8 text fits by its characters", {{"C_UTF", std::string("абвгд")}}, {}},
        {"UTF-8 text longer than its column", {{"C_UTF", std::string("абвгдеж")}},
         {{"C_UTF", "длина текста 7 символов, а колонка вмещает 5 символов"}}},
        {"fixed-width text", {{"C_CHAR", std::string("abc")}}, {{"C_CHAR", "длина текста 3 символа, а колонка вмещает 2 символа"}}},
        {"small integer out of range", {{"C_SMALL", int64_t{40000}}}, {{"C_SMALL", "число 40000 не помещается в SMALLINT"}}},
        {"integer out of range", {{"C_INT", int64_t{3000000000}}},
         {{"C_INT", "число 3000000000 не помещается в INTEGER"}}},
        {"decimal beyond its storage", {{"C_NUM", 400.5}}, {{"C_NUM", "число 400.5 не помещается в NUMERIC(4,2)"}}},
        {"text that is no number", {{"C_INT", std::string("x7")}}, {{"C_INT", "значение «x7» нельзя записать как INTEGER"}}},
        {"text that is no date", {{"C_DATE", std::string("31.02.2020")}},
         {{"C_DATE", "значение «31.02.2020» нельзя записать как DATE"}}},
        {"NULL in a NOT NULL column", {{"C_NOTNULL", Null{}}}, {{"C_NOTNULL", "пусто (NULL), а колонка обязательна (NOT NULL)"}}},
        {"NULL in a NOT NULL domain", {{"C_REQ", Null{}}}, {{"C_REQ", "пусто (NULL), а колонка обязательна (NOT NULL)"}}},
        {"the domain's check", {{"C_POS", int64_t{0}}}, {{"C_POS", "значение 0 не проходит проверку check (value > 0)"}}},
        {"a check lets NULL pass", {{"C_POS", Null{}}}, {}},
        {"the column's check", {{"C_FLAG", std::string("2")}},
         {{"C_FLAG", "значение «2» не проходит проверку check (C_FLAG in ('0', '1')) (ограничение ..."}}},
        {"a check of two columns names both", {{"C_LOW", int64_t{5}}, {"C_HIGH", int64_t{2}}},
         {{"C_LOW", "значение 5 не проходит проверку check (C_LOW <= C_HIGH) (ограничение CK_XREF_RANGE)"},
          {"C_HIGH", "значение 2 не проходит проверку check (C_LOW <= C_HIGH) (ограничение CK_XREF_RANGE)"}}},
        {"a check on a column not written is unknown, so it passes", {{"C_LOW", int64_t{5}}}, {}},
        {"the primary key", {{"XREF_ID", int64_t{7}}}, {{"XREF_ID", "значение 7 уже есть в этой таблице (ключ PK_XREF)"}}},
        {"a unique key", {{"XREF_ID", int64_t{8}}, {"C_INT", int64_t{70}}},
         {{"C_INT", "значение 70 уже есть в этой таблице (ключ UQ_XREF)"}}},
        {"several at once, in the order written",
         {{"C_NOTNULL", Null{}}, {"XREF_ID", int64_t{2}}, {"C_TEXT", std::string("abcdefgh")}},
         {{"C_NOTNULL", "пусто (NULL), а колонка обязательна (NOT NULL)"},
          {"C_TEXT", "длина текста 8 символов, а колонка вмещает 5 символов"}}},
        {"names in another letter case", {{"c_text", std::string("abcdef")}},
         {{"C_TEXT", "длина текста 6 символов, а колонка вмещает 5 символов"}}},
        {"a column the table lacks", {{"NO_SUCH", std::string("abcdef")}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table was created as XREF without quotes and is asked for as "xref": the lookup must
        // not depend on letter case.
        const std::vector<RefusingColumn> found = RefusingColumns(run.db2, run.tr2, "xref", c.values);
        // The sizes have to agree first, since the loop uses one index for both lists.
        ASSERT_EQ(found.size(), c.expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].column, c.expected[i].column);
            const std::string why = ToUtf8(found[i].why);
            std::string expected = c.expected[i].why;
            // The check on C_FLAG has no name of its own in the DDL, so the engine makes one up.
            // Its expected reason stops where that name would start, and the three dots are cut
            // off before the beginnings are compared.
            if (expected.ends_with("...")) {
                expected.resize(expected.size() - 3);
                EXPECT_TRUE(why.starts_with(expected)) << why;
            } else {
                EXPECT_EQ(why, expected);
            }
        }
    }
    // Asking changed nothing.
    EXPECT_EQ(CountTarget("XREF"), 1);
}

TEST_F(RefusingColumnsTest, SystemTablesThatCannotBeReadNameNothingAndThrowNothing) {
    // A full rollback ends the transaction, which leaves the queries on the system tables nothing
    // to run in. The value is one that C_TEXT would refuse, so the empty answer comes from the
    // failed reading.
    run.tr2.Rollback();
    EXPECT_TRUE(RefusingColumns(run.db2, run.tr2, "XREF", {{"C_TEXT", std::string("abcdef")}}).empty());
    // Leaves the transaction started, as the test found it.
    run.tr2.Start();
}

}  // namespace
}  // namespace qx::test
