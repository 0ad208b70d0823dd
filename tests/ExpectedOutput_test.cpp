/*
 * Runs the whole conversion on a generated sample and compares what it leaves in the target, a
 * fingerprint per table and the value of each user generator, with a text file. ConvertedSample
 * produces the actual side, ReadExpected the expected one, and Differences turns the two into a
 * text that must be empty. Both engine profiles are held to the same file, so they must also agree
 * with each other. With the renewal variable set to 1, the profile with the empty engine name
 * rewrites the file instead of comparing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "bench/TableDigest.h"
#include "db/Statement.h"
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
using Generators = std::map<std::string, int64_t>;

// The converted tables' fingerprints and every generator of the new database as the run left it.
struct Converted {
    Digests tables;
    Generators generators;
};

// The names are read to the end before the first value is asked for, because one statement runs
// both queries and a new Run replaces the result being walked. A null system flag counts as a user
// generator, and trim takes off the blanks that pad names in the system table.
Generators GeneratorValues(Connection& db, Transaction& tr) {
    Statement st(db, tr);
    std::vector<std::string> names;
    for (st.Run("select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0");
         !st.Eof(); st.Next())
        names.push_back(st.Column(0).AsText());
    Generators values;
    for (const std::string& name : names) {
        // A step of 0 reads the generator without moving it; rdb$database holds one row, so the
        // query gives one value.
        st.Run(fmt::format("select gen_id({}, 0) from rdb$database", name));
        values[name] = st.Column(0).AsInt64();
    }
    st.Close();
    return values;
}

// The folder is declared first and so is destroyed last, after the run and the connection that use
// its files. The target is opened only once Execute has returned.
Converted ConvertedSample(const std::string& engine) {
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
    Converted converted{bench::DigestTables(db, tr), GeneratorValues(db, tr)};
    tr.Commit();
    return converted;
}

std::string Header() {
    // Each line has to start with '#', or ReadExpected would take it for data. Seed and scale
    // follow kSample.
    return fmt::format(
        "# The target tables after converting the sample (tools/sample, seed {}, scale {}) with\n"
        "# tests/ExpectedOutput_test.cpp: table, rows, fingerprint (bench/TableDigest: every column of every\n"
        "# row, rows ordered by their non-blob columns), then each generator of the new database with its\n"
        "# value after the run (\"generator NAME VALUE\"). The same for the Firebird 3 and the InterBase 6\n"
        "# profile, on every machine: the sample is made from a fixed seed, and no column of the new tables\n"
        "# takes the run's clock (a column that ever does must be left out of the digest here, not renewed).\n"
        "#\n"
        "# A change that is meant to change the converted data renews the file:\n"
        "#   {}=1 build/tests/qx_tests --gtest_filter='*ExpectedOutput*'\n"
        "# then `git diff tests/expected/` must show only the tables the change was meant to change.\n",
        kSample.seed, kSample.scale, kRenewVariable);
}

// A file that cannot be opened gives no lines and so two empty maps, which the test's assertions
// report. Fields are split at white space, so the padding from WriteExpected does not matter. The
// first word "generator" marks a generator's line and cannot serve as a table name.
Converted ReadExpected() {
    std::ifstream in(kExpectedFile);
    Converted expected;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string table, hash;
        fields >> table;
        if (table == "generator") {
            std::string name;
            int64_t value = 0;
            fields >> name >> value;
            expected.generators[name] = value;
            continue;
        }
        bench::Digest d;
        fields >> d.rows >> hash;
        // Base 16 matches the {:016x} of WriteExpected: 00000000000000ff reads as 255. A line
        // without a hash makes stoull throw, which fails the test.
        d.hash = std::stoull(hash, nullptr, 16);
        expected.tables[table] = d;
    }
    return expected;
}

void WriteExpected(const Converted& converted) {
    // Binary mode keeps the line ends the same on Windows, so a renewal there does not change
    // every line.
    std::ofstream out(kExpectedFile, std::ios::binary);
    out << Header();
    for (const auto& [table, d] : converted.tables) out << fmt::format("{:<16} {:>6} {:016x}\n", table, d.rows, d.hash);
    for (const auto& [name, value] : converted.generators) out << fmt::format("generator {:<16} {}\n", name, value);
}

// One line per table whose rows or fingerprint differ from the expected ones, or that is on one side only;
// the same for the generators' values.
std::string Differences(const Converted& expectedRun, const Converted& actualRun) {
    const Digests& expected = expectedRun.tables;
    const Digests& actual = actualRun.tables;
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
    for (const auto& [name, want] : expectedRun.generators) {
        const auto got = actualRun.generators.find(name);
        if (got == actualRun.generators.end())
            text += fmt::format("generator {}: not in the converted target\n", name);
        else if (got->second != want)
            text += fmt::format("generator {}: {}; expected {}\n", name, got->second, want);
    }
    for (const auto& [name, got] : actualRun.generators)
        if (!expectedRun.generators.count(name))
            text += fmt::format("generator {} = {}: not in {}\n", name, got, kExpectedFile.string());
    return text;
}

struct ProfileCase {
    const char* name;
    const char* engine;  // as RunSettings::engine; empty: the server is asked
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ProfileCase.
void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

class ExpectedOutput : public testing::TestWithParam<ProfileCase> {};

TEST_P(ExpectedOutput, TheSampleConvertsToTheExpectedTables) {
    const Converted actual = ConvertedSample(GetParam().engine);
    const char* renew = std::getenv(kRenewVariable);
    // Only the case with the empty engine writes. The InterBase 6 case compares even while
    // renewing, against the file as it then stands.
    if (renew && std::string(renew) == "1" && std::string(GetParam().engine).empty()) {
        WriteExpected(actual);
        GTEST_SKIP() << "renewed " << kExpectedFile << ": review the difference before committing it";
    }
    const Converted expected = ReadExpected();
    // Without these two checks an empty file and an empty result would compare equal.
    ASSERT_FALSE(expected.tables.empty()) << "no fingerprints in " << kExpectedFile;
    ASSERT_FALSE(expected.generators.empty()) << "no generators in " << kExpectedFile;
    EXPECT_EQ(Differences(expected, actual), "")
        << "the converted tables differ from " << kExpectedFile << " (see its header on renewing it)";
}

// The case name becomes the last part of the test's name, so it has to be unique.
INSTANTIATE_TEST_SUITE_P(Profiles, ExpectedOutput,
                         testing::Values(ProfileCase{"AsTheServerSays", ""}, ProfileCase{"InterBase6", "interbase6"}),
                         [](const testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qx::test
