// qx_bench: the conversion against the engine's own cost of writing the same rows.
//
//   build/bench/qx_bench [--scale N] [--seed S] [--folder DIR]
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
//   --repeat N    run the conversion and the baseline N times each on fresh copies of the same databases
//                 and compare the fastest of each (default 1): on a shared machine one timing can be a
//                 third off, and the noise only ever adds time
//   --server      also run the same conversion on identical copies of both databases through a private
//                 Firebird server on 127.0.0.1 (tools/private_server), and print its rows/s, its ratio
//                 to the embedded run and the TCP segments it took per row; the raw pump baseline is
//                 left out then
//
// It makes an old database with the sample generator and a fresh target from the project's schema
// scripts, runs the whole conversion as the window runs it, and prints per phase the rows written
// into the target, the seconds and rows/s, and the total. Then the raw pump baseline: the same rows
// per target table, read from the converted target and written into a fresh target with the same
// keys, indexes and foreign key through one prepared insert and one commit per table. It ends with
// "peak memory MB: M" (the conversion's peak resident size) and "conversion/baseline: R".
// The embedded engine opens the plain file paths; no server is needed.

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <fmt/format.h>
#include <iostream>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchReporter.h"
#include "bench/RawPump.h"
#include "bench/ResidentMemory.h"
#include "bench/TableDigest.h"
#include "bench/TargetCatalog.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/SchemaScript.h"
#include "schema/SchemaFolder.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/RunProgress.h"
#include "run/RunReport.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/RunSettings.h"
#include "tools/private_server/PrivateServer.h"
#include "tools/sample/SampleGenerator.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int scale = 2500;
    uint32_t seed = 1;
    fs::path folder;  // empty: a temporary one
    fs::path sourceCache;  // empty: generate every time
    bool indexStatistics = false;
    bool digest = false;
    bool server = false;
    int repeat = 1;
};

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << problem << "\nusage: qx_bench [--scale N] [--seed S] [--folder DIR] [--source-cache DIR] [--index-statistics] [--digest] [--repeat N] [--server]\n";
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--index-statistics" || arg == "--digest" || arg == "--server") {
            (arg == "--digest" ? o.digest : arg == "--server" ? o.server : o.indexStatistics) = true;
            continue;
        }
        if (i + 1 >= argc) Usage("missing value after " + arg);
        const std::string value = argv[++i];
        try {
            if (arg == "--scale")
                o.scale = std::stoi(value);
            else if (arg == "--seed")
                o.seed = static_cast<uint32_t>(std::stoul(value));
            else if (arg == "--folder")
                o.folder = value;
            else if (arg == "--source-cache")
                o.sourceCache = value;
            else if (arg == "--repeat")
                o.repeat = std::stoi(value);
            else
                Usage("unknown option " + arg);
        } catch (const std::logic_error&) {
            Usage("not a number: " + value);
        }
    }
    if (o.scale < 1) Usage("the scale must be 1 or more");
    if (o.repeat < 1) Usage("--repeat must be 1 or more");
    return o;
}

// The temporary folder goes with everything in it, whatever way the benchmark ends.
class WorkFolder {
public:
    explicit WorkFolder(fs::path chosen) : temporary_(chosen.empty()) {
        path_ = temporary_ ? fs::temp_directory_path() / fmt::format("qx_bench_{}", getpid()) : fs::absolute(chosen);
        fs::create_directories(path_);
    }
    ~WorkFolder() {
        std::error_code ignored;
        if (temporary_) fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    bool temporary_;
    fs::path path_;
};

qx::ConnectionParams Local(const fs::path& file, const std::string& lc_ctype, int dialect) {
    qx::ConnectionParams p;
    p.path = file;
    p.lc_ctype = lc_ctype;
    p.dialect = dialect;
    return p;
}

fs::path NewDatabaseFile(const fs::path& folder, const char* name) {
    fs::create_directories(folder);
    const fs::path file = folder / name;
    if (fs::exists(file)) throw qx::Error("the benchmark makes its databases afresh; remove " + file.string());
    return file;
}

// The engine keeps an index's selectivity from when it was made or last recomputed; the optimiser
// plans by it.
void RecomputeIndexStatistics(const qx::ConnectionParams& params) {
    qx::Connection db(params);
    db.Open();
    qx::Transaction tr(db);
    tr.Start();
    std::vector<std::string> indexes;
    {
        qx::Statement st(db, tr);
        for (st.Run("select trim(rdb$index_name) from rdb$indices where coalesce(rdb$system_flag, 0) = 0");
             !st.Eof(); st.Next())
            indexes.push_back(st.Column(0).AsText());
        for (const std::string& index : indexes) st.Run("SET STATISTICS INDEX " + index);
    }
    tr.Commit();
    db.Close();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Rate(int64_t rows, double seconds) {
    if (rows == 0 || seconds <= 0) return "-";
    return fmt::format("{:.0f}", rows / seconds);
}

struct PhaseFigure {
    std::string name;
    int64_t rows = 0;
    double seconds = 0;
    double residentMB = 0;  // at the end of the phase
};

// Wraps every phase of the run with a timer; the rows each phase adds to the target are counted
// in the run's own target transaction before and after it, outside the timed part.
class PhaseClock {
public:
    explicit PhaseClock(qx::bench::BenchReporter& reporter) : reporter_(reporter) {}

    std::vector<qx::Phase> Wrap(std::vector<qx::Phase> phases) {
        std::vector<qx::Phase> wrapped;
        for (size_t i = 0; i < phases.size(); ++i) {
            const std::string name =
                phases[i].name.empty() ? fmt::format("phase {}", i + 1) : qx::ToUtf8(phases[i].name);
            auto timed = [this, i, name, action = phases[i].action](qx::RunContext& run) {
                if (i == 0) Count(run);
                reporter_.Resume();
                const Clock::time_point start = Clock::now();
                action(run);
                const double seconds = Seconds(Clock::now() - start);
                reporter_.Pause();
                figures_.push_back({name, Count(run), seconds, qx::bench::CurrentResidentMB()});
            };
            wrapped.emplace_back(phases[i].name, timed, phases[i].sourceTables);
        }
        return wrapped;
    }

    const std::vector<PhaseFigure>& Figures() const { return figures_; }
    double CountingSeconds() const { return countingSeconds_; }
    // Rows each table gained during the run, and the tables in the order they were first written.
    const std::map<std::string, int64_t>& WrittenRows() const { return written_; }
    const std::vector<std::string>& WriteOrder() const { return writeOrder_; }

private:
    // Rows added since the previous count.
    int64_t Count(qx::RunContext& run) {
        const Clock::time_point start = Clock::now();
        const std::map<std::string, int64_t> now = qx::bench::CountRows(run.db2, run.tr2);
        int64_t added = 0;
        for (const auto& [table, rows] : now) {
            const auto before = counts_.find(table);
            if (before == counts_.end()) continue;  // the first count
            const int64_t gained = rows - before->second;
            if (gained == 0) continue;
            if (!written_.count(table)) writeOrder_.push_back(table);
            written_[table] += gained;
            added += gained;
        }
        counts_ = now;
        countingSeconds_ += Seconds(Clock::now() - start);
        return added;
    }

    qx::bench::BenchReporter& reporter_;
    std::map<std::string, int64_t> counts_;
    std::map<std::string, int64_t> written_;
    std::vector<std::string> writeOrder_;
    std::vector<PhaseFigure> figures_;
    double countingSeconds_ = 0;
};

struct ProgressCost {
    int64_t rows = 0;
    double perRowSeconds = 0;
};

// What the progress costs inside the copy loops: the same number of row calls, with the weights the
// run took, timed on their own (the run's counts at the start and the end are in the report).
ProgressCost MeasureProgressCost(const qx::RunReport& report) {
    ProgressCost cost;
    for (const auto& [table, t] : report.targetTables) cost.rows += t.rowsRead;
    qx::SilentReporter silent;
    qx::RunProgress progress(silent);
    progress.Start({cost.rows});
    progress.BeginPhase(0);
    const Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < cost.rows; ++i) {
        progress.RowCopied();
        asm volatile("" ::: "memory");  // one call per row, as in the loop, not folded into one
    }
    cost.perRowSeconds = Seconds(Clock::now() - start);
    return cost;
}

void PrintRow(const std::string& name, int64_t rows, double seconds, const std::string& extra = "") {
    std::cout << fmt::format("  {:<42} {:>10} {:>9.2f} {:>10}{}\n", name, rows, seconds, Rate(rows, seconds), extra);
}

// TCP segments the machine has sent so far (both ends of a loopback connection count).
int64_t TcpSegmentsSent() {
    std::ifstream snmp("/proc/net/snmp");
    std::string header, values;
    while (std::getline(snmp, header) && std::getline(snmp, values)) {
        if (header.rfind("Tcp:", 0) != 0) continue;
        std::istringstream names(header), numbers(values);
        std::string name, number;
        while (names >> name && numbers >> number)
            if (name == "OutSegs") return std::stoll(number);
    }
    return 0;
}

// The same conversion on copies of the fresh databases, through a private server.
void RunThroughServer(const fs::path& folder, int64_t embeddedRows, double embeddedSeconds) {
    std::cout << "\nthrough a private server on 127.0.0.1 (same databases, fresh copies)\n";
    qx::tools::PrivateServer server;
    qx::RunSettings settings = qx::SettingsFromEnvironment(folder);
    settings.server = server.Address();
    settings.user_name = "SYSDBA";
    settings.password = server.Password();
    qx::bench::BenchReporter reporter;
    PhaseClock clock(reporter);
    const int64_t segmentsBefore = TcpSegmentsSent();
    const Clock::time_point start = Clock::now();
    {
        qx::ConversionRun run(reporter, settings, clock.Wrap(qx::ConversionPhases()));
        run.Execute();
    }
    const double seconds = Seconds(Clock::now() - start) - clock.CountingSeconds();
    const int64_t segments = TcpSegmentsSent() - segmentsBefore;
    int64_t rows = 0;
    for (const PhaseFigure& f : clock.Figures()) {
        PrintRow(f.name, f.rows, f.seconds);
        rows += f.rows;
    }
    PrintRow("total (connect to end)", rows, seconds);
    if (rows != embeddedRows) std::cout << fmt::format("  warning: the embedded run wrote {} rows\n", embeddedRows);
    std::cout << fmt::format("  TCP segments sent on the machine: {} ({:.1f} per row written)\n", segments,
                             rows ? static_cast<double>(segments) / rows : 0.0);
    std::cout << fmt::format("embedded rows/s: {}\nserver rows/s: {}\nserver/embedded speed: {:.2f}\n",
                             Rate(embeddedRows, embeddedSeconds), Rate(rows, seconds),
                             seconds > 0 ? (rows / seconds) / (embeddedRows / embeddedSeconds) : 0.0);
}

// One conversion with its own reporter and clock, timed from connect to end.
struct ConversionTiming {
    qx::bench::BenchReporter reporter;
    PhaseClock clock{reporter};
    qx::RunReport report;
    double seconds = 0;
};

std::unique_ptr<ConversionTiming> TimeConversion(const fs::path& folder) {
    auto timing = std::make_unique<ConversionTiming>();
    const Clock::time_point start = Clock::now();
    {
        qx::RunSettings settings = qx::SettingsFromEnvironment(folder);
        settings.server.clear();  // the embedded engine, whatever QX_SERVER says
        qx::ConversionRun run(timing->reporter, settings, timing->clock.Wrap(qx::ConversionPhases()));
        run.Execute();
        timing->report = run.Report();
    }
    timing->seconds = Seconds(Clock::now() - start) - timing->clock.CountingSeconds();
    return timing;
}

std::string Joined(const std::vector<double>& seconds) {
    std::string text;
    for (const double s : seconds) text += fmt::format("{}{:.2f}", text.empty() ? "" : ", ", s);
    return text;
}

int RunBenchmark(const Options& options) {
    WorkFolder work(options.folder);
    const fs::path sourceFile = NewDatabaseFile(work.Path() / "1", "Qx.gdb");
    const fs::path targetFile = NewDatabaseFile(work.Path() / "2", "QX.GDB");
    const fs::path baselineFile = NewDatabaseFile(work.Path() / "3", "QX.GDB");
    std::cout << fmt::format("qx_bench: scale {}, seed {}, folder {}\n", options.scale, options.seed,
                             work.Path().string());

    // The old database, filled by the sample generator.
    Clock::time_point start = Clock::now();
    const qx::ConnectionParams sourceParams = Local(sourceFile, "WIN1251", 1);
    const fs::path cached =
        options.sourceCache.empty()
            ? fs::path()
            : options.sourceCache / fmt::format("source-scale{}-seed{}.gdb", options.scale, options.seed);
    std::map<std::string, int64_t> sourceCounts;
    fs::path countsFile = cached;
    countsFile.replace_extension(".counts");
    if (!cached.empty() && fs::exists(cached) && fs::exists(countsFile)) {
        fs::copy_file(cached, sourceFile, fs::copy_options::overwrite_existing);
        std::ifstream in(countsFile);
        std::string table;
        for (int64_t rows; in >> table >> rows;) sourceCounts[table] = rows;
    } else {
        qx::CreateDatabaseFromScriptFile(sourceParams, qx::SourceSchemaScript());
        for (const auto& [table, rows] : qx::FillSampleSource(sourceParams, {options.seed, options.scale}))
            sourceCounts[table] = rows;
        if (!cached.empty()) {
            fs::create_directories(options.sourceCache);
            fs::copy_file(sourceFile, cached, fs::copy_options::overwrite_existing);
            std::ofstream out(countsFile);
            for (const auto& [table, rows] : sourceCounts) out << table << ' ' << rows << '\n';
        }
    }
    int64_t sourceRows = 0;
    for (const auto& [table, rows] : sourceCounts) sourceRows += rows;
    std::cout << fmt::format("source rows: {} (events {}), generated in {:.1f} s\n", sourceRows,
                             sourceCounts.count("history") ? sourceCounts.at("history") : 0,
                             Seconds(Clock::now() - start));
    if (options.indexStatistics) RecomputeIndexStatistics(sourceParams);
    std::cout << "index statistics of the old database: "
              << (options.indexStatistics ? "recomputed" : "as made on the empty tables") << "\n";

    // Two fresh targets from the same script: one for the conversion, one for the baseline.
    const qx::ConnectionParams targetParams = Local(targetFile, "", 3);
    const qx::ConnectionParams baselineParams = Local(baselineFile, "", 3);
    qx::CreateDatabaseFromScriptFile(targetParams, qx::TargetSchemaScript());
    qx::CreateDatabaseFromScriptFile(baselineParams, qx::TargetSchemaScript());
    if (options.server) {  // identical copies for the run through the server, before either is touched
        for (const char* sub : {"1", "2"}) fs::create_directories(work.Path() / "server" / sub);
        fs::copy_file(sourceFile, work.Path() / "server" / "1" / "Qx.gdb");
        fs::copy_file(targetFile, work.Path() / "server" / "2" / "QX.GDB");
    }
    const double residentBefore = qx::bench::CurrentResidentMB();

    // Repeated runs start from the same three files.
    const fs::path pristine = work.Path() / "pristine";
    const std::vector<fs::path> databases = {sourceFile, targetFile, baselineFile};
    const auto pristineCopy = [&](size_t i) { return pristine / std::to_string(i + 1) / databases[i].filename(); };
    const auto restore = [&](size_t i) {
        fs::copy_file(pristineCopy(i), databases[i], fs::copy_options::overwrite_existing);
    };
    if (options.repeat > 1) {
        for (size_t i = 0; i < databases.size(); ++i) {
            fs::create_directories(pristineCopy(i).parent_path());
            fs::copy_file(databases[i], pristineCopy(i));
        }
    }

    // The conversion, as the window runs it; the fastest run is the one shown.
    const bool peakReset = qx::bench::ResetPeakResident();
    std::unique_ptr<ConversionTiming> fastest;
    std::vector<double> conversionRuns;
    for (int r = 0; r < options.repeat; ++r) {
        if (r > 0) {
            restore(0);
            restore(1);
        }
        auto timing = TimeConversion(work.Path());
        conversionRuns.push_back(timing->seconds);
        if (!fastest || timing->seconds < fastest->seconds) fastest = std::move(timing);
    }
    const qx::bench::BenchReporter& reporter = fastest->reporter;
    const PhaseClock& clock = fastest->clock;
    const qx::RunReport& runReport = fastest->report;
    const double conversionSeconds = fastest->seconds;
    const double conversionPeakMB = qx::bench::PeakResidentMB();
    if (!reporter.AttributeErrors().empty())
        std::cout << "attribute registration failed: " << qx::ToUtf8(reporter.AttributeErrors());

    std::cout << "\nconversion, per phase (rows written into the target)\n";
    std::cout << fmt::format("  {:<42} {:>10} {:>9} {:>10} {:>8}\n", "phase", "rows", "seconds", "rows/s", "RSS MB");
    int64_t conversionRows = 0;
    for (const PhaseFigure& f : clock.Figures()) {
        PrintRow(f.name, f.rows, f.seconds, fmt::format(" {:>8.1f}", f.residentMB));
        conversionRows += f.rows;
    }
    PrintRow("total (connect to end)", conversionRows, conversionSeconds);
    if (conversionRuns.size() > 1) std::cout << "  runs (seconds): " << Joined(conversionRuns) << "\n";
    const auto& norepaint = reporter.LongestWithoutRepaint();
    const auto& noreport = reporter.LongestWithoutReport();
    std::cout << fmt::format("  longest stretch without a repaint: {:.2f} s (step \"{}\")\n", norepaint.seconds,
                             qx::ToUtf8(norepaint.step));
    std::cout << fmt::format("  longest stretch without any report: {:.2f} s (step \"{}\")\n", noreport.seconds,
                             qx::ToUtf8(noreport.step));
    std::vector<std::pair<double, std::string>> steps;
    for (const auto& [step, seconds] : reporter.StepSeconds()) steps.emplace_back(seconds, step);
    std::sort(steps.rbegin(), steps.rend());
    std::cout << "  slowest steps:";
    for (size_t i = 0; i < steps.size() && i < 6; ++i)
        std::cout << fmt::format("{} {:.2f} s \"{}\"", i == 0 ? "" : ",", steps[i].first, qx::ToUtf8(steps[i].second));
    std::cout << "\n";
    std::cout << fmt::format("  counting rows between phases (not timed): {:.2f} s\n", clock.CountingSeconds());
    const ProgressCost cost = MeasureProgressCost(runReport);
    std::cout << fmt::format(
        "  progress: source row counts {:.3f} s + progress per row {:.4f} s ({} rows) = {:.2f} % of the run\n",
        runReport.progressCountingSeconds, cost.perRowSeconds, cost.rows,
        100 * (runReport.progressCountingSeconds + cost.perRowSeconds) / conversionSeconds);
    const double reportCounting = runReport.countingSeconds - runReport.progressCountingSeconds;
    std::cout << fmt::format("  report: target row counts before and after {:.3f} s = {:.2f} % of the run\n",
                             reportCounting, 100 * reportCounting / conversionSeconds);

    if (options.digest) {
        qx::Connection db(targetParams);
        db.Open();
        qx::Transaction tr(db);
        tr.Start();
        std::cout << "\ntarget digest (table rows fingerprint)\n";
        for (const auto& [table, d] : qx::bench::DigestTables(db, tr))
            std::cout << fmt::format("  digest {:<16} {:>9} {:016x}\n", table, d.rows, d.hash);
        tr.Commit();
        db.Close();
    }

    if (options.server) {
        RunThroughServer(work.Path() / "server", conversionRows, conversionSeconds);
        return 0;
    }

    // The baseline: the same rows per table, written by the engine through one prepared insert each.
    std::cout << "\nraw pump baseline, per table (one prepared insert, one commit, no synchronous writes)\n";
    std::cout << fmt::format("  {:<42} {:>10} {:>9} {:>10}\n", "table", "rows", "seconds", "rows/s");
    // Written without synchronous writes, as the conversion writes its working copy.
    qx::ConnectionParams pumpTarget = baselineParams;
    pumpTarget.forced_writes = false;
    std::vector<qx::bench::TableFigure> pumped;
    std::vector<double> pumpRuns;
    for (int r = 0; r < options.repeat; ++r) {
        if (r > 0) restore(2);
        auto tables = qx::bench::RawPump(targetParams, pumpTarget, clock.WriteOrder());
        double seconds = 0;
        for (const auto& f : tables) seconds += f.seconds;
        if (pumpRuns.empty() || seconds < *std::min_element(pumpRuns.begin(), pumpRuns.end())) pumped = std::move(tables);
        pumpRuns.push_back(seconds);
    }
    int64_t baselineRows = 0;
    double baselineSeconds = 0;
    bool same = true;
    for (const auto& f : pumped) {
        const int64_t expected = clock.WrittenRows().at(f.table);
        std::string note;
        if (f.rows != expected) {
            note = fmt::format("  (the conversion wrote {})", expected);
            same = false;
        }
        PrintRow(f.table, f.rows, f.seconds, note);
        baselineRows += f.rows;
        baselineSeconds += f.seconds;
    }
    PrintRow("total", baselineRows, baselineSeconds);
    if (pumpRuns.size() > 1) std::cout << "  runs (seconds): " << Joined(pumpRuns) << "\n";
    if (!same) std::cout << "  warning: the baseline did not move the same rows as the conversion\n";

    std::cout << fmt::format("\nresident MB before the conversion: {:.1f}; peak counted from {}\n", residentBefore,
                             peakReset ? "the start of the conversion" : "the start of the process");
    std::cout << fmt::format("peak memory MB: {:.0f}\n", conversionPeakMB);
    std::cout << fmt::format("conversion/baseline: {:.2f}\n", conversionSeconds / baselineSeconds);
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::cout << std::unitbuf;  // progress shows as it comes, also into a file
    const Options options = ParseOptions(argc, argv);
    try {
        return RunBenchmark(options);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "qx_bench: " << qx::ToUtf8(e.what()) << std::endl;
        return 1;
    }
}
