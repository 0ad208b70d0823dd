#include "run/RunProgress.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "run/RunReporter.h"

namespace qx {
namespace {

bool RisesOneAtATime(const std::vector<int>& p) {
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] <= p[i - 1]) return false;
    return true;
}

TEST(RunProgress, PhasesAndRowsMoveTheBarByTheirWeightFromZeroToAHundred) {
    SilentReporter reporter;
    RunProgress progress(reporter);
    // Three phases: no rows (the clean-up), 3000 rows, 1000 rows; each also weighs 4000 / 6.
    const int fixed = 666, total = 4000 + 3 * fixed;
    progress.Start({0, 3000, 1000});
    EXPECT_EQ(reporter.progress, std::vector<int>{0});

    progress.BeginPhase(0);
    progress.EndPhase(0);
    const int afterCleanup = progress.Percent();
    EXPECT_EQ(afterCleanup, 100 * fixed / total);  // the fixed share of one phase

    progress.BeginPhase(1);
    for (int i = 0; i < 1500; ++i) progress.RowCopied();
    // Halfway through the rows of the larger phase: its fixed share and half of its rows.
    EXPECT_EQ(progress.Percent(), 100 * (2 * fixed + 1500) / total);
    for (int i = 0; i < 5000; ++i) progress.RowCopied();  // more rows than counted stop at the phase's end
    EXPECT_LE(progress.Percent(), 100 * (2 * fixed + 3000) / total);
    progress.EndPhase(1);

    progress.BeginPhase(2);
    for (int i = 0; i < 1000; ++i) progress.RowCopied();
    progress.EndPhase(2);
    progress.Finish();

    EXPECT_EQ(reporter.progress.back(), 100);
    EXPECT_TRUE(RisesOneAtATime(reporter.progress));
    EXPECT_LE(reporter.progress.size(), 101u);
}

TEST(RunProgress, AnEmptyDatabaseStillAdvancesByPhases) {
    SilentReporter reporter;
    RunProgress progress(reporter);
    progress.Start({0, 0, 0, 0});
    for (size_t i = 0; i < 4; ++i) {
        progress.BeginPhase(i);
        progress.RowCopied();  // rows nobody counted
        progress.EndPhase(i);
    }
    EXPECT_EQ(reporter.progress, (std::vector<int>{0, 25, 50, 75, 100}));
}

TEST(RunProgress, AMillionRowsReachTheReporterOnlyWhenThePercentChanges) {
    SilentReporter reporter;
    RunProgress progress(reporter);
    progress.Start({0, 1000000});
    progress.BeginPhase(0);
    progress.EndPhase(0);
    progress.BeginPhase(1);
    for (int i = 0; i < 1000000; ++i) progress.RowCopied();
    EXPECT_EQ(progress.Percent(), 100);
    // The clean-up's share (a sixth), the copy phase's fixed share, then every percent once.
    std::vector<int> expected = {0, 16};
    for (int p = 33; p <= 100; ++p) expected.push_back(p);
    EXPECT_EQ(reporter.progress, expected);
}

TEST(RunProgress, RowsBeforeTheStartAreIgnored) {
    SilentReporter reporter;
    RunProgress progress(reporter);
    progress.RowCopied();  // a copy operation run on its own, outside a conversion run
    EXPECT_TRUE(reporter.progress.empty());
    EXPECT_EQ(progress.Percent(), 0);
}

}  // namespace
}  // namespace qx
