#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qx {

class RunReporter;

// The whole run's progress in percent: each phase weighs the source rows it reads plus a fixed
// share, and moves through its weight as its rows are copied. The reporter hears only changes.
class RunProgress {
public:
    explicit RunProgress(RunReporter& reporter) : reporter_(reporter) {}

    // Rows each phase reads from the source, in phase order; counted once before the first phase.
    void Start(const std::vector<int64_t>& rowsPerPhase);
    void BeginPhase(std::size_t phase);
    void EndPhase(std::size_t phase);
    void Finish();  // 100 %

    // Called for every row copied; cheap until the next percent is due.
    void RowCopied() {
        if (++rowsInPhase_ >= nextReportAt_) Advance();
    }

    int Percent() const { return percent_; }

private:
    void Advance();
    void Show(int percent);

    RunReporter& reporter_;
    std::vector<int64_t> weights_, rows_;
    int64_t total_ = 0;
    int64_t before_ = 0;  // weight of the phases already done
    std::size_t phase_ = 0;
    int64_t rowsInPhase_ = 0;
    int64_t nextReportAt_ = INT64_MAX;
    int percent_ = 0;
};

}  // namespace qx
