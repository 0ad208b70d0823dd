/*
 * Builds databases from SQL scripts and looks at the result through a fresh connection. The first
 * two tests take the program's own source and target schemas and check the dialect, rows and
 * generators they leave. The rest cover the splitting of a script into statements, and failures,
 * which must leave no half-made file and no damage to an existing one. Session is the common way
 * in: it opens the finished database and runs the queries on one shared statement.
 */
#include "db/SchemaScript.h"
#include "schema/SchemaFolder.h"

#include <gtest/gtest.h>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabases.h"

namespace qx {
namespace {

using test::LocalParams;
using test::TempDir;

// An open connection with a running transaction and one statement.
struct Session {
    explicit Session(const ConnectionParams& p) : db(p) {
        // tr and st are already bound to db here, but the connection must be open before the
        // transaction can start.
        db.Open();
        tr.Start();
    }
    // Reads the first row without asking for the end, so it suits queries that are sure to give
    // one, such as a count.
    int Int(const std::string& sql) {
        st.Run(sql);
        return st.Column(0).AsInteger();
    }
    std::string Text(const std::string& sql) {
        st.Run(sql);
        // A missing row turns into a visible text that fails the comparison, instead of a read
        // past the end.
        return st.Eof() ? "<no row>" : st.Column(0).AsText();
    }
    // Members are built in this order and destroyed in the reverse one; tr refers to db and st to
    // both, so the order has to stay.
    Connection db;
    Transaction tr{db};
    Statement st{db, tr};
};

TEST(SchemaScriptTest, SourceScriptMakesDialectOneDatabaseWithTablesAndGenerators) {
    TempDir dir;
    auto file = test::MakeSourceDatabase(dir.Path() / "src.gdb");
    // The parameters ask for dialect 3, yet Dialect() has to report the database's own, which is
    // 1.
    Session s(LocalParams(file, "WIN1251", 3));
    EXPECT_EQ(s.db.Dialect(), 1);
    EXPECT_EQ(s.Text("select rdb$character_set_name from rdb$database"), "WIN1251");
    // the generators the clean-up draws from, resets or reads
    for (const char* gen : {"idusers", "idsdelkatype", "idhitype", "IDGLGRKL", "IDLOCGRKL", "idregion", "idreklama2",
                            "idsegment2", "idprichina2"})
        EXPECT_EQ(s.Int(std::string("select gen_id(") + gen + ", 0) from rdb$database"), 0) << gen;
    EXPECT_EQ(s.Int("select count(*) from ver"), 0);
    EXPECT_EQ(s.Int("select count(*) from rdb$relation_constraints where rdb$constraint_type = 'FOREIGN KEY'"), 0);
    // a dialect-1 DATE keeps the time of day
    s.st.Run("insert into history (idhist, datecr) values (1, '12.05.2003 14:30')");
    s.st.Run("select datecr from history");
    EXPECT_EQ(s.st.Column(0).AsDateTime(), DateTime::FromParts(2003, 5, 12, 14, 30, 0));
}

TEST(SchemaScriptTest, FreshTargetHoldsTheRowsOfANewInstallation) {
    TempDir dir;
    auto file = test::MakeTargetDatabase(dir.Path() / "QX.GDB");
    Session s(LocalParams(file));
    EXPECT_EQ(s.db.Dialect(), 3);
    EXPECT_EQ(s.Int("select mon$forced_writes from mon$database"), 1);  // loaded fast, durable afterwards

    for (int obj : {25, 35, 36, 34, 386, 31, 39, 40, 42, 38, 28, 43}) {
        // Exactly one: a missing root and a doubled one both fail.
        EXPECT_EQ(s.Int("select count(*) from grp where grp_lft = 1 and grp_rgt = 2 and obj_id = " + std::to_string(obj)), 1)
            << "root group of object " << obj;
    }
    EXPECT_EQ(s.Int("select count(distinct grp_id) from grp"), 12);
    // The generator stands at the highest id in use, so the next draw is one above it; standing
    // lower, it would hand out an id already taken.
    EXPECT_EQ(s.Int("select gen_id(GRP_ID, 0) from rdb$database"), s.Int("select max(grp_id) from grp"));

    EXPECT_EQ(s.Text("select main_value from main where main_name = 'MinorVersion'"), "019");
    for (const char* name :
         {"BodyTest", "SmtpServerName", "SmtpServerNameTest", "SmtpServerPort", "SmtpServerPortTest", "SubjectTest"})
        EXPECT_EQ(s.Int(std::string("select count(*) from main where main_name = '") + name + "'"), 1) << name;

    EXPECT_EQ(s.Int("select count(*) from valut where valut_id in (1, 2)"), 2);
    EXPECT_EQ(s.Int("select count(*) from fld where fld_id in (1142, 1143)"), 2);
    EXPECT_GT(s.Int("select max(fld_sort) from fld where obj_id = 1"), 0);
    EXPECT_GT(s.Int("select gen_id(FLD_ID, 0) from rdb$database"), s.Int("select max(fld_id) from fld"));
    EXPECT_EQ(s.Int("select count(*) from usr_grp where usr_grp_id = 1"), 1);
    EXPECT_EQ(s.Int("select count(*) from usr"), 0);
    // The text comes back in Windows-1251 while the literal here is UTF-8, so it is converted
    // before comparing.
    EXPECT_EQ(ToUtf8(s.Text("select grp_name from grp where obj_id = 25")), "Пользователи");

    // the one foreign key, deals to deal stages, clears the reference when the stage goes
    EXPECT_EQ(s.Int("select count(*) from rdb$relation_constraints where rdb$constraint_type = 'FOREIGN KEY'"), 1);
    EXPECT_EQ(s.Text("select trim(r.rdb$delete_rule) from rdb$ref_constraints r "
                     "where r.rdb$constraint_name = 'FK_WRK_RELATIONS_WRK_STAG'"),
              "SET NULL");

    // a new event type shows its display flag off until the run sets it
    s.st.Run("insert into event_type (event_type_id, event_type_name) values (5, 'x')");
    // The insert does not name this column, so the 0 comes from the database itself.
    EXPECT_EQ(s.Text("select event_type_disp from event_type where event_type_id = 5"), "0");
    s.st.Run("insert into event (event_id, fld1106) values (1, 'C:\\docs\\a.doc')");
    EXPECT_EQ(s.Text("select fld1106 from event"), "C:\\docs\\a.doc");
}

TEST(SchemaScriptTest, TerminatorsInsideLiteralsCommentsAndSetTermAreHandled) {
    TempDir dir;
    auto file = dir.Path() / "t.fdb";
    // The semicolon must end nothing inside both kinds of comment, inside a literal with doubled
    // quotes, and inside the procedure body, where ^ is the terminator until the second SET TERM.
    // The script is turned into Windows-1251 first, to match its SET NAMES.
    CreateDatabaseFromScript(LocalParams(file), ToCp1251(R"sql(SET SQL DIALECT 3;
SET NAMES WIN1251;
-- a line comment; with a terminator
CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(40));
/* a block comment; also
   over two lines; */
INSERT INTO T (ID, NAME) VALUES (1, 'a;b ''quoted'' -- not a comment');
INSERT INTO T (ID, NAME) VALUES (2, 'не указано');
COMMIT;
SET TERM ^ ;
CREATE PROCEDURE P RETURNS (X INTEGER) AS
BEGIN
  X = 42;
  SUSPEND;
END^
SET TERM ; ^
INSERT INTO T (ID, NAME) VALUES (3, 'after');
)sql"));
    Session s(LocalParams(file));
    EXPECT_EQ(s.Text("select name from t where id = 1"), "a;b 'quoted' -- not a comment");
    EXPECT_EQ(ToUtf8(s.Text("select name from t where id = 2")), "не указано");
    EXPECT_EQ(s.Int("select x from p"), 42);
    // The third row is inserted after the terminator was set back, so a count of 3 shows that the
    // semicolon works again.
    EXPECT_EQ(s.Int("select count(*) from t"), 3);
    EXPECT_EQ(s.Text("select rdb$character_set_name from rdb$database"), "WIN1251");
}

TEST(SchemaScriptTest, FailingStatementCarriesEngineMessageAndLeavesNoFile) {
    TempDir dir;
    auto file = dir.Path() / "bad.fdb";
    const char* script =
        "SET SQL DIALECT 3;\n"
        "CREATE TABLE T (ID INTEGER);\n"
        "\n"
        "INSERT INTO NO_SUCH_TABLE (ID) VALUES (1);\n";
    try {
        CreateDatabaseFromScript(LocalParams(file), script);
        FAIL() << "the script should fail";
    } catch (const Error& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("NO_SUCH_TABLE"), std::string::npos) << msg;
        EXPECT_NE(msg.find("Table unknown"), std::string::npos) << msg;
        EXPECT_NE(msg.find("line 4"), std::string::npos) << msg;
    }
    // The statements before the insert already needed a database, so the missing file means it was
    // removed again.
    EXPECT_FALSE(std::filesystem::exists(file));
    // the path is free for the next attempt
    CreateDatabaseFromScript(LocalParams(file), "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER);\n");
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(SchemaScriptTest, MalformedScriptsAreRefusedBeforeAnyFileIsMade) {
    struct Case {
        const char* name;
        const char* script;
        const char* message;
    };
    // In the second case the semicolon belongs to the open literal and ends nothing, so the quote
    // is what gets reported.
    const Case cases[] = {
        {"missing terminator", "SET SQL DIALECT 3;\nCREATE TABLE T (ID INTEGER)\n", "no terminator"},
        {"unclosed quote", "SET SQL DIALECT 3;\nINSERT INTO T VALUES ('x);\n", "Unclosed quote"},
        {"late dialect", "CREATE TABLE T (ID INTEGER);\nSET SQL DIALECT 1;\n", "must come first"},
        {"odd dialect", "SET SQL DIALECT 2;\n", "Unsupported SQL dialect"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto file = dir.Path() / "x.fdb";
        try {
            CreateDatabaseFromScript(LocalParams(file), c.script);
            // Does not leave the test, so the file check and the remaining cases still run.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(file)) << c.name;
    }
}

TEST(SchemaScriptTest, ExistingFileIsNotOverwritten) {
    TempDir dir;
    auto file = test::MakeTargetDatabase(dir.Path() / "QX.GDB");
    // The refusal has to leave the old database as it was: the row read afterwards is still there.
    EXPECT_THROW(CreateDatabaseFromScriptFile(LocalParams(file), TargetSchemaScript()), Error);
    Session s(LocalParams(file));
    EXPECT_EQ(s.Text("select main_value from main where main_name = 'MinorVersion'"), "019");
}

}  // namespace
}  // namespace qx
