// The one way the program reads and moves generators: whole 64-bit values in either dialect, names
// quoted as the system table keeps them, raised only upwards, moved exactly where asked, and every move
// noted, one whose statement failed as unknown.
#include "db/Generators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "db/Error.h"
#include "db/GeneratorMoves.h"
#include "db/DbFixture.h"

namespace qx::test {
namespace {

class GeneratorsTest : public DbFixture {};

// Dialect 1 cuts what gen_id gives to 32 bits; the module reads in dialect 3 on any database.
TEST_F(GeneratorsTest, ValuesAreWholeInEitherDialect) {
    for (const int dialect : {1, 3}) {
        SCOPED_TRACE(dialect);
        OpenNew(dialect);
        Ddl("create generator G1");
        Generators generators(*st);
        EXPECT_EQ(generators.Draw("G1", 5000000000), 5000000000);
        EXPECT_EQ(generators.Value("G1"), 5000000000);
        EXPECT_EQ(generators.Values({"G1"}).at("G1"), 5000000000);
    }
}

// A name that is an SQL word, or that only quotes keep in its letter case, is taken as the name.
TEST_F(GeneratorsTest, NamesAreQuotedAsTheSystemTableKeepsThem) {
    OpenNew(3);
    Ddl("create generator \"USER\"");
    Ddl("create generator \"Next\"");
    Generators generators(*st);
    EXPECT_EQ(generators.Draw("USER", 1), 1);
    EXPECT_EQ(generators.Draw("Next", 2), 2);
    EXPECT_EQ(QuotedGeneratorName("A\"B"), "\"A\"\"B\"");
    EXPECT_THROW(generators.Value("NEXT"), Error);  // another name
}

TEST_F(GeneratorsTest, RaiseToNeverMovesDownAndMoveToGoesExactly) {
    OpenNew(1);
    Ddl("create generator G");
    const struct {
        const char* what;
        int64_t stands, to, raised, moved;
    } cases[] = {
        {"below", 3, 7, 7, 7},
        {"above", 10, 4, 10, 4},
        {"at", 6, 6, 6, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Generators generators(*st);
        generators.MoveTo("G", c.stands);
        EXPECT_EQ(generators.RaiseTo("G", c.to), c.raised);
        EXPECT_EQ(generators.Value("G"), c.raised);
        generators.MoveTo("G", c.stands);
        EXPECT_EQ(generators.MoveTo("G", c.to), c.moved);
        EXPECT_EQ(generators.Value("G"), c.moved);
    }
}

// Moves chain from where the last one ended; a draw by anyone else breaks the chain; a statement that
// failed once it may have drawn leaves where the generator stands unknown.
TEST_F(GeneratorsTest, EveryMoveIsNotedAndAFailedStatementLeavesItUnknown) {
    OpenNew(1);
    Ddl("create generator G");
    Ddl("create generator H");
    Ddl("create table T (ID integer check (ID < 3))");
    Ddl("create table THREE (N integer)");
    for (int n = 0; n < 3; ++n) Exec("insert into THREE values (" + std::to_string(n) + ")");
    GeneratorMoves moves;
    Generators generators(*st, &moves);

    generators.Draw("G", 5);
    generators.RaiseTo("G", 7);
    EXPECT_EQ(moves.Spans().at("G").first, 0);
    EXPECT_EQ(moves.Last("G"), 7);
    EXPECT_TRUE(moves.Spans().at("G").unbroken);
    Exec("select gen_id(G, 1) from rdb$database");  // another program's draw
    generators.Draw("G", 1);
    EXPECT_FALSE(moves.Spans().at("G").unbroken);
    EXPECT_FALSE(moves.Spans().at("G").failed);

    // The insert draws a key a row; the third breaks the check after two draws.
    EXPECT_THROW(generators.Drawing("H", [&] { Exec("insert into T (ID) select gen_id(H, 1) from THREE"); }), Error);
    EXPECT_TRUE(moves.Spans().at("H").failed);
    EXPECT_EQ(moves.Last("H"), std::nullopt);
    EXPECT_EQ(Generators(*st).Value("H"), 3);

    // A text the engine refuses draws nothing and notes nothing.
    EXPECT_THROW(generators.Draw("NO_SUCH", 1), Error);
    EXPECT_EQ(moves.Spans().count("NO_SUCH"), 0u);
}

}  // namespace
}  // namespace qx::test
