#include "plan/ConversionPhases.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "plan/TargetTables.h"
#include "run/RunContext.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"
#include "source_prep/SourceCleanup.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

using Tables = std::set<std::string>;

// Records this attachment has read so far (sequential and by index), per user table, lower-case: the
// engine's own count. The monitoring tables are a snapshot taken at their first use in a transaction,
// so each look is a transaction of its own.
std::map<std::string, int64_t> RecordsReadSoFar(Connection& db) {
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::map<std::string, int64_t> reads;
    for (st.Run("select lower(trim(t.mon$table_name)), r.mon$record_seq_reads + r.mon$record_idx_reads "
                "from mon$attachments a "
                "join mon$table_stats t on t.mon$stat_id = a.mon$stat_id and t.mon$stat_group = 1 "
                "join mon$record_stats r on r.mon$stat_id = t.mon$record_stat_id "
                "where a.mon$attachment_id = current_connection");
         !st.Eof(); st.Next()) {
        const std::string table = st.Column(0).AsText();
        if (table.rfind("rdb$", 0) != 0 && table.rfind("mon$", 0) != 0) reads[table] = st.Column(1).AsInt64();
    }
    st.Close();
    tr.Commit();
    return reads;
}

struct PhaseReads {
    std::string name;
    Tables declared;  // both lists of the phase
    Tables read;
};

// The run's phases, each noting which old tables it read on the run's own attachment.
std::vector<Phase> Watched(std::vector<PhaseReads>& reads) {
    std::vector<Phase> phases;
    for (const Phase& phase : ConversionPhases()) {
        Tables declared(phase.sourceTables.begin(), phase.sourceTables.end());
        declared.insert(phase.readOnServer.begin(), phase.readOnServer.end());
        reads.push_back({phase.name, declared, {}});
        const size_t i = reads.size() - 1;
        phases.emplace_back(
            phase.name,
            [&reads, i, action = phase.action](RunContext& run) {
                const auto before = RecordsReadSoFar(run.db1);
                action(run);
                for (const auto& [table, records] : RecordsReadSoFar(run.db1)) {
                    const auto was = before.find(table);
                    if (records > (was == before.end() ? 0 : was->second)) reads[i].read.insert(table);
                }
            },
            phase.sourceTables, phase.readOnServer);
    }
    return phases;
}

std::string Listed(const Tables& tables) {
    std::string text;
    for (const std::string& t : tables) text += (text.empty() ? "" : ", ") + t;
    return "{" + text + "}";
}

// On a sample where every table has rows, each phase reads exactly the old tables it names; as the server
// says it is and as InterBase 6, whose clean-up repairs the events in eight statements instead of one.
TEST(ConversionPhases, EachPhaseReadsExactlyTheOldTablesItNames) {
    for (const char* engine : {"", "interbase6"}) {
        SCOPED_TRACE(*engine ? engine : "as the server says");
        RunFolder folder;
        CopyFreshSourceDatabase(folder.SourceFile());
        FillSampleSource(SourceParams(folder.SourceFile()), SampleOptions{1, 1});
        std::vector<PhaseReads> reads;
        SilentReporter reporter;
        RunSettings settings;
        settings.workingFolder = folder.Path();
        settings.engine = engine;
        ConversionRun run(reporter, settings, Watched(reads));
        ASSERT_NO_THROW(run.Execute());

        ASSERT_EQ(reads.size(), ConversionPhases().size());
        for (const PhaseReads& phase : reads)
            EXPECT_EQ(Listed(phase.read), Listed(phase.declared)) << ToUtf8(phase.name);
    }
}

// The rights check before anything is written reads every generator the run then draws from or moves,
// in each database, and none that the run leaves alone.
TEST(ConversionPhases, TheRunDrawsOnlyFromTheGeneratorsItsChecksRead) {
    RunFolder folder;
    CopyFreshSourceDatabase(folder.SourceFile());
    FillSampleSource(SourceParams(folder.SourceFile()), SampleOptions{1, 1});
    Tables source, target;
    std::vector<Phase> phases = ConversionPhases();
    phases.emplace_back([&](RunContext& run) {
        for (const auto& [name, span] : run.sourceGeneratorMoves.Spans()) source.insert(name);
        for (const auto& [name, span] : run.targetGeneratorMoves.Spans()) target.insert(name);
    });
    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    ConversionRun run(reporter, settings, phases);
    ASSERT_NO_THROW(run.Execute());

    EXPECT_EQ(Listed(source), Listed(Tables(SourceCleanupGenerators().begin(), SourceCleanupGenerators().end())));
    // The custom fields' registry draws through a statement of its own, which notes nothing.
    Tables checked(TargetGeneratorsDrawn().begin(), TargetGeneratorsDrawn().end());
    checked.erase("FLD_ID");
    EXPECT_EQ(Listed(target), Listed(checked));
}

}  // namespace
}  // namespace qx::test
