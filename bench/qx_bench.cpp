// qx_bench: the conversion against the engine's own cost of writing the same rows.
//
//   build/bench/qx_bench [--scale N] [--seed S] [--folder DIR] [OPTIONS]
//
//   --scale N     sample size; about 395 source rows per unit, events the largest
//                 (default 2500: about 1 000 000 source rows; 625 gives about 250 000)
//   --seed S      sample seed (default 1); the same seed and scale give the same rows
//   --folder DIR  where the databases go (DIR/1/Qx.gdb, DIR/2/QX.GDB, DIR/3/QX.GDB); they are kept.
//                 Without it a temporary folder is used and removed at the end.
//   --index-statistics
//                 recompute the selectivity of the old database's indexes before the conversion, as a
//                 restore from backup does; without it they stay as the empty tables left them (0),
//                 as in a database whose indexes were made when it was new.
//   --digest      print a fingerprint of every target table after the conversion (untimed), to show
//                 that a change of the code left the converted data as it was
//   --source-cache DIR
//                 keep each generated old database in DIR (one file per scale and seed) and copy it from
//                 there on later runs instead of generating it again; the copy is as freshly generated
//   --repeat N    run every conversion and every pump N times each on fresh copies of the same databases
//                 and compare the fastest of each (default 1): on a shared machine one timing can be a
//                 third off, and the noise only ever adds time
//   --server      after the embedded conversion, measure the conversion through one private Firebird
//                 server on 127.0.0.1 (tools/private_server), in DIR/server: with the profile the run
//                 takes from the server's answer and with the InterBase 6 profile forced (that profile
//                 also embedded, as its own reference), then the raw pump through the same server; the
//                 embedded raw pump baseline is left out then
//   -h, --help    print the options and exit
//
// It makes an old database with the sample generator and a fresh target from the project's schema
// scripts, runs the whole conversion as the window runs it, and prints per phase the rows written
// into the target, the seconds and rows/s, and the total. Then the raw pump baseline: the same rows
// per target table, read from the converted target and written into a fresh target with the same
// keys, indexes and foreign key through one prepared insert and one commit per table. It ends with
// "peak memory MB: M" (the conversion's peak resident size) and "conversion/baseline: R".
// The embedded engine opens the plain file paths; no server is needed.
//
// With --server the embedded conversion is the reference, and "peak memory MB" follows it. Each server
// conversion prints per phase the rows written, seconds, rows/s and the TCP segments the machine sent
// (Tcp OutSegs of /proc/net/snmp; both ends of the loopback connection count) in all and per row, its
// slowest steps and "server/embedded time: R; with the embedded run of the same profile: R2"; with
// --digest its target's digest. The server pump
// prints the same per table. Then "server conversion/server pump (P profile): R" per profile, with
// --digest "digests: embedded = server (P profile): same" (or the tables that differ), and the summary
// lines "server P profile: X rows/s, Y segments/row, Z x embedded, Z2 x embedded with the same profile,
// W x server pump" for P asked and interbase6, and "server pump: X rows/s, Y segments/row".

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "bench/BenchOptions.h"
#include "bench/ConversionFigures.h"
#include "bench/ConversionTiming.h"
#include "bench/FigureText.h"
#include "bench/PristineCopies.h"
#include "bench/PumpTiming.h"
#include "bench/ResidentMemory.h"
#include "bench/RunCosts.h"
#include "bench/SampleDatabases.h"
#include "bench/ServerBenchmark.h"
#include "bench/TargetDigests.h"
#include "bench/WorkFolder.h"
#include "db/Encoding.h"
#include "shell/core/RunSettings.h"

namespace fs = std::filesystem;

namespace qx::bench {

namespace {

// The benchmark's three databases: the old one, the target the conversion fills and the baseline's target.
struct BenchFiles {
    fs::path source, target, baseline;
};

// The old database from the sample generator (or the cache) and two fresh targets from the same script.
void MakeSample(const Options& options, const BenchFiles& files) {
    const auto start = std::chrono::steady_clock::now();
    const std::map<std::string, int64_t> counts =
        MakeSampleSource(files.source, options.scale, options.seed, options.sourceCache);
    int64_t sourceRows = 0;
    for (const auto& [table, rows] : counts) sourceRows += rows;
    std::cout << fmt::format("source rows: {} (events {}), generated in {:.1f} s\n", sourceRows,
                             counts.count("history") ? counts.at("history") : 0,
                             Seconds(std::chrono::steady_clock::now() - start));
    if (options.indexStatistics) RecomputeIndexStatistics(LocalSource(files.source));
    std::cout << "index statistics of the old database: "
              << (options.indexStatistics ? "recomputed" : "as made on the empty tables") << "\n";
    MakeFreshTarget(files.target);
    MakeFreshTarget(files.baseline);
}

// The conversion with the embedded engine, as the window runs it; the fastest run is the one shown.
TimedConversions TimeEmbeddedConversions(const fs::path& folder, const PristineCopies& pristine,
                                         const BenchFiles& files, int repeat) {
    RunSettings settings = SettingsFromEnvironment(folder);
    settings.server.clear();  // the embedded engine, whatever QX_SERVER says
    return TimeConversions(settings, repeat, [&](int run) {
        if (run == 0) return;  // the files are fresh yet
        pristine.Restore(files.source);
        pristine.Restore(files.target);
    });
}

void PrintEmbeddedConversion(const TimedConversions& runs) {
    const ConversionTiming& fastest = *runs.fastest;
    if (!fastest.reporter.AttributeErrors().empty())
        std::cout << "attribute registration failed: " << ToUtf8(fastest.reporter.AttributeErrors());
    std::cout << "\nconversion, per phase (rows written into the target)\n";
    PrintPhasesWithMemory(runs);
    PrintStretches(fastest.reporter);
    PrintSlowestSteps(fastest.reporter);
    std::cout << fmt::format("  counting rows between phases (not timed): {:.2f} s\n",
                             fastest.clock.CountingSeconds());
    PrintRunCosts(fastest.report, fastest.seconds);
}

struct BaselineResult {
    double seconds = 0;  // of the fastest run
    bool same = true;    // it moved the same rows as the conversion
};

// The baseline: the same rows per table, written by the engine through one prepared insert each.
BaselineResult RunBaseline(const PristineCopies& pristine, const BenchFiles& files, int repeat,
                           const PhaseClock& conversion) {
    std::cout << "\nraw pump baseline, per table (one prepared insert, one commit, no synchronous writes)\n";
    // Written without synchronous writes, as the conversion writes its working copy.
    ConnectionParams fresh = LocalTarget(files.baseline);
    fresh.forced_writes = false;
    const auto freshBaseline = [&](int run) {
        if (run > 0) pristine.Restore(files.baseline);
    };
    const TimedPumps pumps =
        TimePumps(LocalTarget(files.target), fresh, conversion.WriteOrder(), repeat, freshBaseline);
    const bool same = PrintPumpTables(pumps, conversion.WrittenRows(), false);
    if (!same) std::cout << "  warning: the baseline did not move the same rows as the conversion\n";
    return {pumps.Seconds(), same};
}

void PrintMemory(double residentBefore, bool peakReset, double peakMB) {
    std::cout << fmt::format("\nresident MB before the conversion: {:.1f}; peak counted from {}\n", residentBefore,
                             peakReset ? "the start of the conversion" : "the start of the process");
    std::cout << fmt::format("peak memory MB: {:.0f}\n", peakMB);
}

int RunBenchmark(const Options& options) {
    WorkFolder work(options.folder);
    const BenchFiles files{NewDatabaseFile(work.Path() / "1", "Qx.gdb"), NewDatabaseFile(work.Path() / "2", "QX.GDB"),
                           NewDatabaseFile(work.Path() / "3", "QX.GDB")};
    RequireAbsent(work.Path() / "pristine");
    if (options.server) RequireAbsent(work.Path() / "server");
    std::cout << fmt::format("qx_bench: scale {}, seed {}, folder {}\n", options.scale, options.seed,
                             work.Path().string());
    MakeSample(options, files);
    const double residentBefore = CurrentResidentMB();

    // Repeated runs and the server's runs start from the files as made.
    PristineCopies pristine(work.Path() / "pristine");
    if (options.repeat > 1 || options.server) {
        pristine.Keep(files.source);
        pristine.Keep(files.target);
    }
    if (options.repeat > 1 && !options.server) pristine.Keep(files.baseline);

    const bool peakReset = ResetPeakResident();
    const TimedConversions conversions = TimeEmbeddedConversions(work.Path(), pristine, files, options.repeat);
    const double peakMB = PeakResidentMB();
    PrintEmbeddedConversion(conversions);
    const ConversionTiming& conversion = *conversions.fastest;

    std::optional<TableDigests> digests;
    if (options.digest) {
        digests = ReadDigests(LocalTarget(files.target));
        PrintDigests("target digest (table rows fingerprint)", *digests);
    }

    if (options.server) {
        PrintMemory(residentBefore, peakReset, peakMB);
        const EmbeddedReference embedded{conversion.clock.RowsWritten(), conversion.seconds, digests};
        return RunServerPart(work.Path(), {pristine, files.source, files.target}, options.repeat, options.digest,
                             embedded);
    }

    const BaselineResult baseline = RunBaseline(pristine, files, options.repeat, conversion.clock);
    PrintMemory(residentBefore, peakReset, peakMB);
    std::cout << fmt::format("conversion/baseline: {:.2f}\n", conversion.seconds / baseline.seconds);
    return baseline.same ? 0 : 1;
}

}  // namespace

}  // namespace qx::bench

int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // progress shows as it comes, also into a file
    const qx::bench::Options options = qx::bench::ParseOptions(argc, argv);
    if (options.help) {
        std::cout << qx::bench::UsageText();
        return 0;
    }
    try {
        return qx::bench::RunBenchmark(options);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "qx_bench: " << qx::ToUtf8(e.what()) << std::endl;
        return 1;
    }
}
