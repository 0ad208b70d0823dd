/*
 * Turns the run's step, counter and percent calls into stream output. On a terminal a new step
 * redraws the line at once, while a counter waits for ProcessMessages or Finish. On plain output a
 * counter is held, each value replacing the last, until the next step or Finish prints it. Both
 * warning calls go through Finish first.
 */
#include "shell/core/ConsoleReporter.h"

#include "db/Encoding.h"
#include "shell/core/MessageText.h"

namespace qx {

void ConsoleReporter::ShowProgress(const std::string& stepText) { NewStep(stepText); }

void ConsoleReporter::SetStepLabel(const std::string& text) { NewStep(text); }

void ConsoleReporter::SetCounter(const std::string& text) {
    // Counters change with every row; they are drawn when the run lets the window repaint.
    counter_ = text;
    counterPending_ = true;
}

void ConsoleReporter::ProcessMessages() {
    if (terminal_)
        DrawLine();
}

void ConsoleReporter::ShowAttributeError(const std::string& text) {
    Finish();
    out_ << "warning: " << ToUtf8(WithLineBreaks(text)) << std::endl;
}

void ConsoleReporter::Warning(const std::string& text) {
    Finish();
    out_ << "warning: " << ToUtf8(WithLineBreaks(text)) << std::endl;
}

void ConsoleReporter::Finish() {
    if (terminal_) {
        // Draws a counter set since the last redraw, so the line left behind shows its final
        // value.
        if (counterPending_)
            DrawLine();
        if (lineOpen_)
            out_ << '\n' << std::flush;
        lineOpen_ = false;
    } else {
        FlushCounter();
    }
}

void ConsoleReporter::NewStep(const std::string& text) {
    if (terminal_) {
        step_ = text;
        counter_.clear();
        counterPending_ = false;
        DrawLine();
        return;
    }
    // Has to come before step_ and counter_ change: the held counter belongs to the step already
    // printed.
    FlushCounter();
    step_ = text;
    counter_.clear();
    out_ << ToUtf8(step_) << std::endl;
}

void ConsoleReporter::DrawLine() {
    out_ << '\r';
    // Padding keeps the step text in one column: 7 gives "  7% ", 42 gives " 42% ", 100 gives
    // "100% ".
    if (percent_ >= 0)
        out_ << (percent_ < 10 ? "  " : percent_ < 100 ? " " : "") << percent_ << "% ";
    out_ << ToUtf8(step_);
    if (!counter_.empty())
        out_ << "  " << ToUtf8(counter_);
    out_ << "\x1b[K" << std::flush;  // clears what a longer earlier line left
    lineOpen_ = true;
    counterPending_ = false;
}

void ConsoleReporter::FlushCounter() {
    if (counterPending_ && !counter_.empty())
        out_ << "  " << ToUtf8(counter_) << std::endl;
    counterPending_ = false;
}

}  // namespace qx
