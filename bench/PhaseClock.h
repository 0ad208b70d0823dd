#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchReporter.h"
#include "plan/ConversionPhases.h"

namespace qx::bench {

struct PhaseFigure {
    std::string name;  // UTF-8
    int64_t rows = 0;  // written into the target
    double seconds = 0;
    double residentMB = 0;  // at the end of the phase
    int64_t segments = 0;   // TCP segments the machine sent during the phase
};

// Wraps every phase of the run with a timer; the rows each phase adds to the target are counted
// in the run's own target transaction before and after it, outside the timed part.
class PhaseClock {
public:
    explicit PhaseClock(BenchReporter& reporter) : reporter_(reporter) {}
    PhaseClock(const PhaseClock&) = delete;
    PhaseClock& operator=(const PhaseClock&) = delete;

    std::vector<Phase> Wrap(std::vector<Phase> phases);

    const std::vector<PhaseFigure>& Figures() const { return figures_; }
    int64_t RowsWritten() const;  // by all phases
    // The benchmark's own counting between the phases, to be left out of the run's figures.
    double CountingSeconds() const { return countingSeconds_; }
    int64_t CountingSegments() const { return countingSegments_; }
    // Rows each table gained during the run, and the tables in the order they were first written.
    const std::map<std::string, int64_t>& WrittenRows() const { return written_; }
    const std::vector<std::string>& WriteOrder() const { return writeOrder_; }

private:
    int64_t Count(RunContext& run);  // rows added since the previous count

    BenchReporter& reporter_;
    std::map<std::string, int64_t> counts_;
    std::map<std::string, int64_t> written_;
    std::vector<std::string> writeOrder_;
    std::vector<PhaseFigure> figures_;
    double countingSeconds_ = 0;
    int64_t countingSegments_ = 0;
};

}  // namespace qx::bench
