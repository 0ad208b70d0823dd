#pragma once
#include <ostream>
#include <string>

#include "run/RunContext.h"

namespace qx {

// Shows a run on a text stream in UTF-8: one line that keeps updating on a terminal; otherwise the
// step texts, each followed by the last counter it reached.
class ConsoleReporter : public RunReporter {
public:
    ConsoleReporter(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    void ShowProgress(const std::string& stepText) override;
    void SetStepLabel(const std::string& text) override;
    void SetCounter(const std::string& text) override;
    void ProcessMessages() override;
    void Beep() override {}
    void ShowAttributeError(const std::string& text) override;
    void Warning(const std::string& text) override;
    void SetProgress(int percent) override { percent_ = percent; }  // drawn with the next line

    // Ends the progress output, so that whatever follows starts on a line of its own.
    void Finish();

private:
    void NewStep(const std::string& text);
    void DrawLine();
    void FlushCounter();

    std::ostream& out_;
    bool terminal_;
    std::string step_, counter_;
    bool counterPending_ = false;  // plain output: a counter not yet printed
    bool lineOpen_ = false;        // terminal: the updating line has text on it
    int percent_ = -1;             // the whole run's progress; -1 until the run says
};

}  // namespace qx
