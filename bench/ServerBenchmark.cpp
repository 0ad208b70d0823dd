#include "bench/ServerBenchmark.h"

#include <fmt/format.h>

#include <iostream>

#include "bench/ConversionTiming.h"
#include "bench/FigureText.h"
#include "bench/TcpSegments.h"
#include "shell/core/RunSettings.h"
#include "tools/private_server/PrivateServer.h"

namespace qx::bench {

void RunThroughServer(const std::filesystem::path& folder, int64_t embeddedRows, double embeddedSeconds) {
    std::cout << "\nthrough a private server on 127.0.0.1 (same databases, fresh copies)\n";
    tools::PrivateServer server;
    RunSettings settings = SettingsFromEnvironment(folder);
    settings.server = server.Address();
    settings.user_name = "SYSDBA";
    settings.password = server.Password();
    const int64_t segmentsBefore = TcpSegmentsSent();
    const TimedConversions runs = TimeConversions(settings, 1, [](int) {});
    const int64_t segments = TcpSegmentsSent() - segmentsBefore;
    const ConversionTiming& timing = *runs.fastest;
    for (const PhaseFigure& f : timing.clock.Figures()) PrintRow(f.name, f.rows, f.seconds);
    const int64_t rows = timing.clock.RowsWritten();
    PrintRow("total (connect to end)", rows, timing.seconds);
    if (rows != embeddedRows) std::cout << fmt::format("  warning: the embedded run wrote {} rows\n", embeddedRows);
    std::cout << fmt::format("  TCP segments sent on the machine: {} ({:.1f} per row written)\n", segments,
                             PerRow(segments, rows));
    std::cout << fmt::format("embedded rows/s: {}\nserver rows/s: {}\nserver/embedded speed: {:.2f}\n",
                             Rate(embeddedRows, embeddedSeconds), Rate(rows, timing.seconds),
                             timing.seconds > 0 ? (rows / timing.seconds) / (embeddedRows / embeddedSeconds) : 0.0);
}

}  // namespace qx::bench
