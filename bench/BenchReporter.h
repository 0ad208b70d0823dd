#pragma once
#include <chrono>
#include <map>
#include <string>

#include "run/RunContext.h"

namespace qx::bench {

// A reporter that shows nothing and measures how long the window would have gone unserviced:
// the longest stretch between two repaints (a step text shown or pending messages processed),
// and the longest stretch between any two reports (stop points included), which bounds the longest
// single statement of the clean-up and of the loops. Pause/Resume leave out the benchmark's own work.
class BenchReporter : public RunReporter {
public:
    using Clock = std::chrono::steady_clock;

    struct Stretch {
        double seconds = 0;
        std::string step;  // the step text shown while it lasted (Windows-1251)
    };

    void ShowProgress(const std::string& stepText) override;
    void SetStepLabel(const std::string& text) override;
    void SetCounter(const std::string& text) override;
    void ProcessMessages() override;
    void Beep() override {}
    void ShowAttributeError(const std::string& text) override { attributeErrors_ += text + "\n"; }
    void Warning(const std::string&) override {}
    void StopPoint() override;

    void Pause();
    void Resume();

    const Stretch& LongestWithoutRepaint() const { return withoutRepaint_; }
    const Stretch& LongestWithoutReport() const { return withoutReport_; }
    const std::string& AttributeErrors() const { return attributeErrors_; }
    // Seconds spent under each step text, to see where a phase's time goes.
    const std::map<std::string, double>& StepSeconds() const { return stepSeconds_; }

private:
    void Report(bool repaint);
    void NextStep(const std::string& text);

    bool paused_ = true;
    Clock::time_point lastReport_{}, lastRepaint_{}, stepStart_{};
    std::string step_;
    Stretch withoutRepaint_, withoutReport_;
    std::string attributeErrors_;
    std::map<std::string, double> stepSeconds_;
};

}  // namespace qx::bench
