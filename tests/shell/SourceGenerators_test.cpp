// The old database's generators stand outside its transaction: every run puts back what it drew and
// set, so that a trial changes nothing and a conversion after trials converts as one without them.
#include "shell/core/SourceGenerators.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"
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

TEST(SourceGenerators, PutBackMovesEveryChangedGeneratorBackAndNamesIt) {
    RunFolder folder;
    folder.ExecSource("set generator idsdelka to 40");
    const ConnectionParams source = SourceParams(folder.SourceFile());
    const SourceGenerators found = SourceGenerators::Read(source);
    ASSERT_EQ(found.Values().at("IDSDELKA"), 40);

    folder.ExecSource("set generator idusers to 17");
    folder.ExecSource("set generator idsdelka to 3");
    {
        // A value only dialect 3 shows whole.
        Connection db(source);
        db.Open();
        Transaction tr(db);
        tr.Start();
        Statement st(db, tr);
        st.Run("select gen_id(idhist, 2147483647), gen_id(idhist, 10) from rdb$database");
    }
    ASSERT_NE(GeneratorValues(source), found.Values());

    const std::vector<std::string> moved = found.PutBack(source, 1);

    EXPECT_EQ(moved, (std::vector<std::string>{"IDHIST", "IDSDELKA", "IDUSERS"}));
    EXPECT_EQ(GeneratorValues(source), found.Values());
    EXPECT_EQ(found.PutBack(source, 1), std::vector<std::string>{});  // nothing left to move
}

TEST(SourceGenerators, AnotherProgramAttachedMovesNothing) {
    RunFolder folder;
    const ConnectionParams source = SourceParams(folder.SourceFile());
    const SourceGenerators found = SourceGenerators::Read(source);
    folder.ExecSource("set generator idusers to 17");
    const auto changed = GeneratorValues(source);

    Connection other(source);
    other.Open();
    try {
        found.PutBack(source, 1);
        ADD_FAILURE() << "put back with another program attached";
    } catch (const Error& e) {
        EXPECT_NE(ToUtf8(e.what()).find("подключены другие программы"), std::string::npos) << ToUtf8(e.what());
    }
    EXPECT_EQ(GeneratorValues(source), changed);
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
