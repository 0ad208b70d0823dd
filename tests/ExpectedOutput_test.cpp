#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "bench/TableDigest.h"
#include "db/Transaction.h"
#include "run/RunReporter.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"
#include "tools/sample/SampleGenerator.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// The sample and the file of its expected fingerprints; the file's header says how to renew it.
constexpr SampleOptions kSample{1, 3};
const fs::path kExpectedFile = fs::path(QX_EXPECTED_DIR) / "sample_conversion.txt";
constexpr const char* kRenewVariable = "QX_RENEW_EXPECTED";

using Digests = std::map<std::string, bench::Digest>;

Digests ConvertedSample(const std::string& engine) {
    RunFolder folder;
    CopyFreshSourceDatabase(folder.SourceFile());
    FillSampleSource(SourceParams(folder.SourceFile()), kSample);
    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    settings.engine = engine;
    ConversionRun run(reporter, settings);
    run.Execute();

    Connection db(TargetParams(folder.TargetFile()));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Digests digests = bench::DigestTables(db, tr);
    tr.Commit();
    return digests;
}

std::string Header() {
    return fmt::format(
        "# The target tables after converting the sample (tools/sample, seed {}, scale {}) with\n"
        "# tests/ExpectedOutput_test.cpp: table, rows, fingerprint (bench/TableDigest: every column of every\n"
        "# row, rows ordered by their non-blob columns). The same for the Firebird 3 and the InterBase 6\n"
        "# profile, on every machine: the sample is made from a fixed seed, and no column of the new tables\n"
        "# takes the run's clock (a column that ever does must be left out of the digest here, not renewed).\n"
        "#\n"
        "# A change that is meant to change the converted data renews the file:\n"
        "#   {}=1 build/tests/qx_tests --gtest_filter='*ExpectedOutput*'\n"
        "# then `git diff tests/expected/` must show only the tables the change was meant to change.\n",
        kSample.seed, kSample.scale, kRenewVariable);
}

Digests ReadExpected() {
    std::ifstream in(kExpectedFile);
    Digests digests;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string table, hash;
        bench::Digest d;
        fields >> table >> d.rows >> hash;
        d.hash = std::stoull(hash, nullptr, 16);
        digests[table] = d;
    }
    return digests;
}

void WriteExpected(const Digests& digests) {
    std::ofstream out(kExpectedFile, std::ios::binary);
    out << Header();
    for (const auto& [table, d] : digests) out << fmt::format("{:<16} {:>6} {:016x}\n", table, d.rows, d.hash);
}

// One line per table whose rows or fingerprint differ from the expected ones, or that is on one side only.
std::string Differences(const Digests& expected, const Digests& actual) {
    std::string text;
    for (const auto& [table, want] : expected) {
        const auto got = actual.find(table);
        if (got == actual.end())
            text += fmt::format("{}: no such table in the converted target\n", table);
        else if (got->second.rows != want.rows || got->second.hash != want.hash)
            text += fmt::format("{}: {} rows, fingerprint {:016x}; expected {} rows, fingerprint {:016x}\n", table,
                                got->second.rows, got->second.hash, want.rows, want.hash);
    }
    for (const auto& [table, got] : actual)
        if (!expected.count(table)) text += fmt::format("{}: not in {}\n", table, kExpectedFile.string());
    return text;
}

struct ProfileCase {
    const char* name;
    const char* engine;  // as RunSettings::engine; empty: the server is asked
};

void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

class ExpectedOutput : public testing::TestWithParam<ProfileCase> {};

TEST_P(ExpectedOutput, TheSampleConvertsToTheExpectedTables) {
    const Digests actual = ConvertedSample(GetParam().engine);
    const char* renew = std::getenv(kRenewVariable);
    if (renew && std::string(renew) == "1" && std::string(GetParam().engine).empty()) {
        WriteExpected(actual);
        GTEST_SKIP() << "renewed " << kExpectedFile << ": review the difference before committing it";
    }
    const Digests expected = ReadExpected();
    ASSERT_FALSE(expected.empty()) << "no fingerprints in " << kExpectedFile;
    EXPECT_EQ(Differences(expected, actual), "")
        << "the converted tables differ from " << kExpectedFile << " (see its header on renewing it)";
}

INSTANTIATE_TEST_SUITE_P(Profiles, ExpectedOutput,
                         testing::Values(ProfileCase{"AsTheServerSays", ""}, ProfileCase{"InterBase6", "interbase6"}),
                         [](const testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qx::test
