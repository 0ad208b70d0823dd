/*
 * Measures how long a run goes without calling its reporter. The progress calls pass through
 * Report, which keeps the longest gap since the last report and since the last repaint, while
 * NextStep adds up the time spent under each step text. Reporting comes before the step changes,
 * so a gap is charged to the step during which it passed. The reporter starts paused and records
 * no time until Resume.
 */
#include "bench/BenchReporter.h"

namespace qx::bench {

namespace {

double Seconds(BenchReporter::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

void BenchReporter::ShowProgress(const std::string& stepText) {
    Report(true);
    NextStep(stepText);
}

void BenchReporter::SetStepLabel(const std::string& text) {
    Report(false);
    NextStep(text);
}

// Closes the running step's time slice and opens the next. While paused the text still changes,
// but no time is credited.
void BenchReporter::NextStep(const std::string& text) {
    const Clock::time_point now = Clock::now();
    if (!paused_) stepSeconds_[step_] += Seconds(now - stepStart_);
    stepStart_ = now;
    step_ = text;
}

void BenchReporter::SetCounter(const std::string&) { Report(false); }

void BenchReporter::ProcessMessages() { Report(true); }

void BenchReporter::StopPoint() { Report(false); }

// Renewing the same step credits its last slice, which must happen before paused_ is set or that
// time would be lost.
void BenchReporter::Pause() {
    Report(false);
    NextStep(step_);
    paused_ = true;
}

// All three marks move to now, so the paused time enters neither a stretch nor a step.
void BenchReporter::Resume() {
    paused_ = false;
    lastReport_ = lastRepaint_ = stepStart_ = Clock::now();
}

void BenchReporter::Report(bool repaint) {
    if (paused_) return;
    const Clock::time_point now = Clock::now();
    const double sinceReport = Seconds(now - lastReport_);
    if (sinceReport > withoutReport_.seconds) withoutReport_ = {sinceReport, step_};
    lastReport_ = now;
    // The step label and the counter change text only; the window shows them at its next repaint.
    const double sinceRepaint = Seconds(now - lastRepaint_);
    if (sinceRepaint > withoutRepaint_.seconds) withoutRepaint_ = {sinceRepaint, step_};
    if (repaint) lastRepaint_ = now;
}

}  // namespace qx::bench
