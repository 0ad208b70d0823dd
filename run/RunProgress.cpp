#include "run/RunProgress.h"

#include <algorithm>

#include "run/RunReporter.h"

namespace qx {

void RunProgress::Start(const std::vector<int64_t>& rowsPerPhase) {
    rows_ = rowsPerPhase;
    int64_t rowSum = 0;
    for (int64_t r : rows_) rowSum += std::max<int64_t>(r, 0);
    // Opening, checks and the clean-up cost time without copying rows: every phase gets a fixed share,
    // together about a third of the bar.
    const int64_t fixed = std::max<int64_t>(1, rowSum / std::max<int64_t>(1, 2 * static_cast<int64_t>(rows_.size())));
    weights_.clear();
    total_ = 0;
    for (int64_t r : rows_) {
        weights_.push_back(std::max<int64_t>(r, 0) + fixed);
        total_ += weights_.back();
    }
    before_ = 0;
    phase_ = 0;
    rowsInPhase_ = 0;
    nextReportAt_ = INT64_MAX;
    percent_ = -1;
    Show(0);
}

void RunProgress::BeginPhase(size_t phase) {
    if (phase >= weights_.size()) return;
    phase_ = phase;
    before_ = 0;
    for (size_t i = 0; i < phase; ++i) before_ += weights_[i];
    rowsInPhase_ = 0;
    Advance();
}

void RunProgress::EndPhase(size_t phase) {
    if (phase >= weights_.size()) return;
    nextReportAt_ = INT64_MAX;
    int64_t done = 0;
    for (size_t i = 0; i <= phase; ++i) done += weights_[i];
    Show(static_cast<int>(100 * done / total_));
}

void RunProgress::Finish() {
    nextReportAt_ = INT64_MAX;
    Show(100);
}

void RunProgress::Advance() {
    if (total_ <= 0 || phase_ >= weights_.size()) {
        nextReportAt_ = INT64_MAX;
        return;
    }
    // The fixed share comes first; rows beyond the count (rows read twice) stop at the phase's end.
    const int64_t fixed = weights_[phase_] - std::max<int64_t>(rows_[phase_], 0);
    const int64_t rows = std::min(rowsInPhase_, weights_[phase_] - fixed);
    const int64_t done = before_ + fixed + rows;
    Show(static_cast<int>(100 * done / total_));
    // The first row count at which the next percent is reached.
    const int64_t nextDone = ((percent_ + 1) * total_ + 99) / 100;
    const int64_t need = nextDone - before_ - fixed;
    nextReportAt_ = need > rows_[phase_] ? INT64_MAX : std::max<int64_t>(need, rowsInPhase_ + 1);
}

void RunProgress::Show(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent <= percent_) return;  // never backwards, and only changes
    percent_ = percent;
    reporter_.SetProgress(percent);
}

}  // namespace qx
