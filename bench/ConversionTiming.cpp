/*
 * Runs a conversion one or more times, each with a new reporter and clock, and keeps the fastest.
 * The clock wraps the phases before the run starts, and its own row counting is subtracted
 * afterwards.
 */
#include "bench/ConversionTiming.h"

#include "bench/FigureText.h"
#include "bench/TcpSegments.h"
#include "shell/core/ConversionRun.h"

namespace qx::bench {

namespace {

std::unique_ptr<ConversionTiming> TimeConversion(const RunSettings& settings) {
    // The clock holds a reference to the reporter beside it, so the pair stays at one heap address
    // and only the pointer is moved.
    auto timing = std::make_unique<ConversionTiming>();
    const int64_t segmentsBefore = TcpSegmentsSent();
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner scope destroys the run before the clock is read, so its teardown is timed too.
        ConversionRun run(timing->reporter, settings, timing->clock.Wrap(ConversionPhases()));
        run.Execute();
        timing->report = run.Report();
    }
    // For example, 10.0 s elapsed with 0.4 s of counting gives 9.6 s.
    timing->seconds = Seconds(std::chrono::steady_clock::now() - start) - timing->clock.CountingSeconds();
    timing->segments = TcpSegmentsSent() - segmentsBefore - timing->clock.CountingSegments();
    return timing;
}

}  // namespace

TimedConversions TimeConversions(const RunSettings& settings, int repeat, const std::function<void(int)>& prepare) {
    TimedConversions runs;
    for (int r = 0; r < repeat; ++r) {
        prepare(r);
        auto timing = TimeConversion(settings);
        runs.seconds.push_back(timing->seconds);
        if (!runs.fastest || timing->seconds < runs.fastest->seconds) runs.fastest = std::move(timing);
    }
    return runs;
}

}  // namespace qx::bench
