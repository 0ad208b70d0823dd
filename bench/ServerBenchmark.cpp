/*
 * Times the conversion through one private server and sets it against the embedded conversion and
 * a raw pump of the same rows. For each profile the conversion runs on fresh copies in a folder of
 * its own, after an embedded counterpart where one is needed, and is printed at once. The pump
 * reads the asked profile's converted target, so it has to come after the conversions and before
 * the ratios and the summary. The sample and the embedded reference are shared by these steps, and
 * a mismatch in pumped rows or digests turns the return value to 1.
 */
#include "bench/ServerBenchmark.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <iostream>
#include <string>
#include <vector>

#include "bench/ConversionFigures.h"
#include "bench/ConversionTiming.h"
#include "bench/FigureText.h"
#include "bench/PumpTiming.h"
#include "bench/SampleDatabases.h"
#include "db/Encoding.h"
#include "shell/core/RunSettings.h"
#include "tools/private_server/PrivateServer.h"

namespace fs = std::filesystem;

namespace qx::bench {

namespace {

// An empty engine marks the asked profile: Settings passes it on as it is, and ConvertEmbedded
// takes it to mean that no further embedded run is needed.
struct ServerProfile {
    std::string name;    // "asked", "interbase6": the summary line's and the run folder's name
    std::string engine;  // the run's settings.engine
    std::string how;     // how the profile comes about
};

// The asked profile stays first, because Run and PrintSummary take conversions.front() for it.
const std::vector<ServerProfile> kProfiles = {
    {"asked", "", "the run asks the server what it is"},
    {"interbase6", "interbase6", "forced, as QX_ENGINE=interbase6 or --engine interbase6"},
};

// The conversions with one profile; the folder holds the last run's databases.
struct ServerConversion {
    // Refers into kProfiles, which lasts as long as the program.
    const ServerProfile& profile;
    fs::path folder;
    TimedConversions runs;
    // Set only when digests are asked for; read from the last run's target, which need not be the
    // fastest run's.
    std::optional<TableDigests> digests;
    double embeddedSeconds = 0;  // the embedded run's with the same profile

    const ConversionTiming& Fastest() const { return *runs.fastest; }
    int64_t Rows() const { return Fastest().clock.RowsWritten(); }
};

// Holds the sample and the embedded figures by reference, so both must outlive the object;
// RunServerPart keeps it only for the length of its own call.
class ServerBenchmark {
public:
    ServerBenchmark(const fs::path& folder, const PristineSample& sample, int repeat, bool digest,
                    const EmbeddedReference& embedded)
        : folder_(folder), sample_(sample), repeat_(repeat), digest_(digest), embedded_(embedded) {}

    int Run();

private:
    ConnectionParams Through(const fs::path& file) const;
    RunSettings Settings(const ServerProfile& profile, const fs::path& folder, bool throughServer) const;
    double ConvertEmbedded(const ServerProfile& profile);
    ServerConversion Convert(const ServerProfile& profile);
    void PrintConversion(const ServerConversion& conversion) const;
    TimedPumps Pump(const ServerConversion& converted);
    bool CompareDigests(const std::vector<ServerConversion>& conversions) const;
    void PrintSummary(const std::vector<ServerConversion>& conversions, const TimedPumps& pump) const;

    fs::path folder_;
    const PristineSample& sample_;
    int repeat_;
    bool digest_;
    const EmbeddedReference& embedded_;
    tools::PrivateServer server_;
};

int ServerBenchmark::Run() {
    std::cout << fmt::format(
        "\nthrough a private server on {} (pid {}), one server for the whole part; every run starts from fresh\n"
        "copies of the same databases. segments: TCP segments the machine sent (Tcp OutSegs); both ends of the\n"
        "loopback connection count, and so does anything else the machine sends meanwhile\n",
        server_.Address(), server_.Pid());
    std::vector<ServerConversion> conversions;
    for (const ServerProfile& profile : kProfiles) {
        conversions.push_back(Convert(profile));
        PrintConversion(conversions.back());
    }

    // Taken after the loop, since a push_back could move the elements and leave the reference
    // dangling.
    const ServerConversion& asked = conversions.front();
    const TimedPumps pump = Pump(asked);
    std::cout << "\nserver pump, per table (the asked profile's converted target into a fresh target, both through "
                 "the server;\none prepared insert per row, one commit per table, no synchronous writes)\n";
    const bool pumpSame = PrintPumpTables(pump, asked.Fastest().clock.WrittenRows(), true);
    if (!pumpSame) std::cout << "  warning: the server pump did not move the same rows as the conversion\n";

    std::cout << "\n";
    for (const ServerConversion& c : conversions)
        std::cout << fmt::format("server conversion/server pump ({} profile): {:.2f}\n", c.profile.name,
                                 c.Fastest().seconds / pump.Seconds());
    const bool digestsSame = CompareDigests(conversions);
    PrintSummary(conversions, pump);
    return pumpSame && digestsSame ? 0 : 1;
}

// Adds the server's address and login to the target parameters, so dialect 3 and the empty
// character set stay as for an embedded connection. The path is made absolute because the server
// is a process of its own and may have another working directory.
ConnectionParams ServerBenchmark::Through(const fs::path& file) const {
    ConnectionParams params = LocalTarget(fs::absolute(file));  // the server opens it by its own path
    params.server = server_.Address();
    params.user_name = "SYSDBA";
    params.password = server_.Password();
    return params;
}

// Starts from the environment but overrides server and engine, so that neither can divert a run:
// without throughServer the server stays empty, which means the embedded engine.
RunSettings ServerBenchmark::Settings(const ServerProfile& profile, const fs::path& folder, bool throughServer) const {
    RunSettings settings = SettingsFromEnvironment(folder);
    settings.server.clear();
    if (throughServer) {
        settings.server = server_.Address();
        settings.user_name = "SYSDBA";
        settings.password = server_.Password();
    }
    settings.engine = profile.engine;
    return settings;
}

// Each run on fresh copies: a run leaves its converted target, the kept fresh one and its report behind.
TimedConversions TimeInFolder(const RunSettings& settings, const fs::path& folder, const PristineSample& sample,
                                     int repeat) {
    return TimeConversions(settings, repeat, [&](int) {
        // Wiping the folder before each run means that after the last one only that run's files
        // are left, for the digest and the pump to read.
        fs::remove_all(folder);
        sample.copies.CopyTo(sample.source, folder / "1" / "Qx.gdb");
        sample.copies.CopyTo(sample.target, folder / "2" / "QX.GDB");
    });
}

// The embedded run a profile other than the asked one is compared with; the asked one's is the reference.
double ServerBenchmark::ConvertEmbedded(const ServerProfile& profile) {
    if (profile.engine.empty()) return embedded_.seconds;
    const fs::path folder = folder_ / "server" / ("embedded-" + profile.name);
    const TimedConversions runs = TimeInFolder(Settings(profile, folder, false), folder, sample_, repeat_);
    std::cout << fmt::format("\nembedded conversion, {} profile: {:.2f} s (fastest of {})\n", profile.name,
                             runs.fastest->seconds, runs.seconds.size());
    return runs.fastest->seconds;
}

ServerConversion ServerBenchmark::Convert(const ServerProfile& profile) {
    const fs::path folder = folder_ / "server" / profile.name;
    // ConvertEmbedded runs inside this initialiser, so the embedded timing is finished before the
    // server conversion starts.
    ServerConversion conversion{profile, folder, {}, {}, ConvertEmbedded(profile)};
    conversion.runs = TimeInFolder(Settings(profile, folder, true), folder, sample_, repeat_);
    // Read after the timed runs, so the digest adds nothing to their seconds.
    if (digest_) conversion.digests = ReadDigests(Through(folder / "2" / "QX.GDB"));
    return conversion;
}

void ServerBenchmark::PrintConversion(const ServerConversion& conversion) const {
    const ConversionTiming& fastest = conversion.Fastest();
    std::cout << fmt::format("\nserver conversion, {} profile ({})\n", conversion.profile.name, conversion.profile.how);
    std::cout << fmt::format("  profile: {}; the server says \"{}\"\n", ToUtf8(fastest.report.target.profile),
                             fastest.report.target.serverVersion);
    if (!fastest.reporter.AttributeErrors().empty())
        std::cout << "attribute registration failed: " << ToUtf8(fastest.reporter.AttributeErrors());
    PrintPhasesWithSegments(conversion.runs);
    PrintSlowestSteps(fastest.reporter);
    // The first ratio is against the common reference, the second against the same profile's
    // embedded run; for the asked profile the two are equal, since ConvertEmbedded returns the
    // reference's seconds.
    std::cout << fmt::format("  server/embedded time: {:.2f}; with the embedded run of the same profile: {:.2f}\n",
                             fastest.seconds / embedded_.seconds, fastest.seconds / conversion.embeddedSeconds);
    // Only a warning: different row counts do not change the return value, but the ratios above
    // then compare unequal work.
    if (conversion.Rows() != embedded_.rows)
        std::cout << fmt::format("  warning: the embedded run wrote {} rows\n", embedded_.rows);
    if (conversion.digests)
        PrintDigests(fmt::format("server target digest, {} profile (table rows fingerprint)", conversion.profile.name),
                     *conversion.digests);
}

TimedPumps ServerBenchmark::Pump(const ServerConversion& converted) {
    const fs::path fresh = folder_ / "server" / "pump" / "QX.GDB";
    // Written without synchronous writes, as the conversion writes its working copy.
    ConnectionParams freshParams = Through(fresh);
    freshParams.forced_writes = false;
    // The tables are pumped in the conversion's write order, and each run gets the untouched
    // target copied over the one the previous run filled.
    return TimePumps(Through(converted.folder / "2" / "QX.GDB"), freshParams, converted.Fastest().clock.WriteOrder(),
                     repeat_, [&](int) { sample_.copies.CopyTo(sample_.target, fresh); });
}

bool ServerBenchmark::CompareDigests(const std::vector<ServerConversion>& conversions) const {
    // Without embedded digests there is nothing to compare, which counts as a match. With them
    // each server conversion must hold digests too, so the caller has to pass digest as true
    // whenever the reference has them.
    if (!embedded_.digests) return true;
    bool same = true;
    for (const ServerConversion& c : conversions) {
        const std::vector<std::string> differing = DifferingTables(*embedded_.digests, *c.digests);
        std::cout << fmt::format("digests: embedded = server ({} profile): {}\n", c.profile.name,
                                 differing.empty() ? "same" : fmt::format("differ in {}", fmt::join(differing, ", ")));
        same = same && differing.empty();
    }
    return same;
}

void ServerBenchmark::PrintSummary(const std::vector<ServerConversion>& conversions, const TimedPumps& pump) const {
    const ServerConversion& asked = conversions.front();
    const double embeddedRate = embedded_.rows / embedded_.seconds;
    // Speed is rows/s over rows/s, the inverse of the time ratios below when the rows are equal:
    // 1000 rows embedded in 2 s and through the server in 4 s give 250 / 500 = 0.50 here and 2.00
    // x embedded there.
    std::cout << fmt::format("embedded rows/s: {}\nserver rows/s: {}\nserver/embedded speed: {:.2f}\n",
                             Rate(embedded_.rows, embedded_.seconds), Rate(asked.Rows(), asked.Fastest().seconds),
                             asked.Rows() / asked.Fastest().seconds / embeddedRate);
    for (const ServerConversion& c : conversions) {
        const ConversionTiming& fastest = c.Fastest();
        std::cout << fmt::format("server {} profile: {} rows/s, {:.1f} segments/row, {:.2f} x embedded, "
                                 "{:.2f} x embedded with the same profile, {:.2f} x server pump\n",
                                 c.profile.name, Rate(c.Rows(), fastest.seconds), PerRow(fastest.segments, c.Rows()),
                                 fastest.seconds / embedded_.seconds, fastest.seconds / c.embeddedSeconds,
                                 fastest.seconds / pump.Seconds());
    }
    std::cout << fmt::format("server pump: {} rows/s, {:.1f} segments/row\n", Rate(pump.Rows(), pump.Seconds()),
                             PerRow(pump.Segments(), pump.Rows()));
}

}  // namespace

int RunServerPart(const fs::path& folder, const PristineSample& sample, int repeat, bool digest,
                  const EmbeddedReference& embedded) {
    ServerBenchmark benchmark(folder, sample, repeat, digest, embedded);
    return benchmark.Run();
}

}  // namespace qx::bench
