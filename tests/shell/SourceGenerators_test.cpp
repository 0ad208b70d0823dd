// The old database's generators stand outside its transaction: every run puts back what it drew and
// set, so that a trial changes nothing and a conversion after trials converts as one without them.
#include "shell/core/SourceGenerators.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"
#include "db/GeneratorMoves.h"
#include "shell/core/ConversionRun.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// An old database as sites have them: sample rows, and generators that lag behind their tables' keys
// (the clean-up then moves them) or stand far above them, beyond what dialect 1 shows.
void FillOldDatabase(RunFolder& folder) {
    fs::remove(folder.SourceFile());
    MakeSourceDatabase(folder.SourceFile());
    FillSampleSource(SourceParams(folder.SourceFile()), SampleOptions{5, 1});
    folder.ExecSource("set generator idusers to 0");
    folder.ExecSource("set generator idregion to 0");
    folder.ExecSource("set generator idhitype to 0");
}

void RunOn(const RunFolder& folder, RunKind kind) {
    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    ConversionRun run(reporter, settings, ConversionPhases(), kind);
    run.Execute();
    EXPECT_TRUE(run.Report().sourceAsFound);
}

// Draws `step` from a generator through an attachment of its own in dialect 3, as the run or another
// program would; the value it gave.
int64_t DrawFrom(const ConnectionParams& source, const std::string& generator, int64_t step) {
    ConnectionParams params = source;
    params.dialect = 3;
    params.keepsDialect = true;
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run("select gen_id(" + generator + ", " + std::to_string(step) + ") from rdb$database");
    const int64_t value = st.Column(0).AsInt64();
    st.Close();
    tr.Commit();
    return value;
}

// The run's own draw: made and noted as the clean-up notes it.
void RunDraws(GeneratorMoves& moves, const ConnectionParams& source, const std::string& generator, int64_t step) {
    const int64_t value = DrawFrom(source, generator, step);
    moves.Moved(generator, value - step, value);
}

using Why = SourceGenerators::Left::Why;

// Only what the run's own moves explain goes back, on either server profile (EXECUTE BLOCK, or the
// statements of InterBase 6); a generator another program drew from, before the run's move or after
// it, or that only another program moved, stays where it stands and is named with why.
TEST(SourceGenerators, PutBackMovesBackOnlyWhatTheRunsOwnMovesExplain) {
    using Profile = std::optional<EngineProfile>;
    for (const Profile& engine : {Profile{}, Profile{EngineProfile::InterBase6()}}) {
        SCOPED_TRACE(engine ? "interbase6" : "asked");
        RunFolder folder;
        folder.ExecSource("set generator idsdelka to 40");
        ConnectionParams source = SourceParams(folder.SourceFile());
        source.engine = engine;
        const SourceGenerators found = SourceGenerators::Read(source);
        const auto before = found.Values();
        ASSERT_EQ(before.at("IDSDELKA"), 40);

        GeneratorMoves moves;
        RunDraws(moves, source, "IDUSERS", 17);          // the run's alone: back
        RunDraws(moves, source, "IDHIST", 2147483647);   // beyond 32 bits, whole in dialect 3: back
        RunDraws(moves, source, "IDHIST", 10);
        RunDraws(moves, source, "IDHITYPE", 1);          // another program draws after the run
        DrawFrom(source, "IDHITYPE", 1);
        DrawFrom(source, "IDREGION", 1);                 // ... and before the run
        RunDraws(moves, source, "IDREGION", 1);
        DrawFrom(source, "IDSDELKA", -37);               // only another program

        const SourceGenerators::Outcome outcome = found.PutBack(source, moves, 1);

        EXPECT_EQ(outcome.putBack, (std::vector<std::string>{"IDHIST", "IDUSERS"}));
        const auto now = GeneratorValues(source);
        EXPECT_EQ(now.at("IDUSERS"), before.at("IDUSERS"));
        EXPECT_EQ(now.at("IDHIST"), before.at("IDHIST"));
        EXPECT_EQ(now.at("IDHITYPE"), before.at("IDHITYPE") + 2);
        EXPECT_EQ(now.at("IDREGION"), before.at("IDREGION") + 2);
        EXPECT_EQ(now.at("IDSDELKA"), 3);
        ASSERT_EQ(outcome.left.size(), 3u);
        const struct {
            const char* name;
            Why why;
            std::optional<int64_t> runLeft;
        } expected[] = {{"IDHITYPE", Why::DrawnByOthers, before.at("IDHITYPE") + 1},
                        {"IDREGION", Why::DrawnByOthers, before.at("IDREGION") + 2},
                        {"IDSDELKA", Why::MovedByOthers, std::nullopt}};
        for (size_t i = 0; i < 3; ++i) {
            const SourceGenerators::Left& left = outcome.left[i];
            EXPECT_EQ(left.name, expected[i].name);
            EXPECT_EQ(left.why, expected[i].why) << left.name;
            EXPECT_EQ(left.before, before.at(left.name));
            EXPECT_EQ(left.now, now.at(left.name));
            EXPECT_EQ(left.runLeft, expected[i].runLeft) << left.name;
        }
        EXPECT_TRUE(found.PutBack(source, moves, 1).putBack.empty());  // nothing left to move
    }
}

TEST(SourceGenerators, AnotherProgramAttachedMovesNothing) {
    RunFolder folder;
    const ConnectionParams source = SourceParams(folder.SourceFile());
    const SourceGenerators found = SourceGenerators::Read(source);
    GeneratorMoves moves;
    RunDraws(moves, source, "IDUSERS", 17);
    const auto changed = GeneratorValues(source);

    Connection other(source);
    other.Open();
    const SourceGenerators::Outcome outcome = found.PutBack(source, moves, 1);

    EXPECT_EQ(outcome.seen.others, 1u);
    EXPECT_TRUE(outcome.putBack.empty());
    ASSERT_EQ(outcome.left.size(), 1u);
    EXPECT_EQ(outcome.left[0].why, Why::OthersAttached);
    EXPECT_EQ(GeneratorValues(source), changed);
}

// A generator named with an SQL word, plain upper case as the engine keeps unquoted names, is read and
// put back by its name: the dialect 3 attachment quotes every name. (Only a database of dialect 3 lets
// such a name be made here; an old one gets it from an older server, whose words were fewer.)
TEST(SourceGenerators, AGeneratorNamedWithAnSqlWordIsReadAndPutBack) {
    RunFolder folder;
    const ConnectionParams database = TargetParams(folder.TargetFile());
    {
        Connection db(database);
        db.Open();
        Transaction tr(db);
        tr.Start();
        Statement(db, tr).Run("create generator \"USER\"");
        tr.Commit();
    }
    const SourceGenerators found = SourceGenerators::Read(database);
    ASSERT_EQ(found.Values().at("USER"), 0);
    const int64_t drawn = DrawFrom(database, "\"USER\"", 5);
    GeneratorMoves moves;
    moves.Moved("USER", drawn - 5, drawn);

    EXPECT_EQ(found.PutBack(database, moves, 1).putBack, std::vector<std::string>{"USER"});
    EXPECT_EQ(GeneratorValues(database).at("USER"), 0);
}

// The clean-up draws keys (a fresh user, deal type and event type) and sets the generators that lag
// (users, regions): after a trial, and after the conversion, each generator has its value of before.
TEST(SourceGenerators, ATrialAndAConversionLeaveEveryGeneratorAsItWas) {
    RunFolder folder;
    FillOldDatabase(folder);
    const ConnectionParams source = SourceParams(folder.SourceFile());
    const auto before = GeneratorValues(source);
    ASSERT_GT(before.size(), 20u);

    RunOn(folder, RunKind::Trial);
    EXPECT_EQ(GeneratorValues(source), before);

    RunOn(folder, RunKind::Conversion);
    EXPECT_EQ(GeneratorValues(source), before);
    EXPECT_EQ(TargetMark(folder.TargetFile()), "0");
}

// Two trials before the conversion: the converted database is the same, row for row, as the one
// converted from the same old database without them.
TEST(SourceGenerators, TrialsBeforeAConversionChangeNoneOfItsRows) {
    RunFolder direct, tried;
    FillOldDatabase(direct);
    fs::remove(tried.SourceFile());
    fs::copy_file(direct.SourceFile(), tried.SourceFile());

    RunOn(direct, RunKind::Conversion);
    RunOn(tried, RunKind::Trial);
    RunOn(tried, RunKind::Trial);
    RunOn(tried, RunKind::Conversion);

    const auto rows = tried.TargetRows();
    EXPECT_GT(rows.size(), 500u);
    EXPECT_EQ(rows, direct.TargetRows());
    EXPECT_EQ(GeneratorValues(SourceParams(tried.SourceFile())), GeneratorValues(SourceParams(direct.SourceFile())));
}

}  // namespace
}  // namespace qx::test
