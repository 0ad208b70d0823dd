#pragma once
#include <string>
#include <vector>

#include "run/RunReporter.h"
#include "shell/core/LoginRequest.h"

namespace qx {

// What the converter's one window must be able to show, for ConverterFlow to drive it: the run's
// labels, counter and progress (as its reporter), the caption, the help text, the button and the
// modal boxes. Each window toolkit implements it; texts are the core's (Windows-1251, "\r" between
// lines) and each window converts them as it shows them.
class ConverterWindow : public RunReporter {
public:
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetHelpText(const std::vector<std::string>& lines) = 0;
    // Enabled again, the button has the focus back.
    virtual void EnableButton(bool enabled) = 0;
    virtual void ShowErrorBox(const std::string& text) = 0;
    virtual void ShowSuccessBox(const std::string& text) = 0;
    // The modal login box: `text` above the user name (shown as `login` has it) and the password
    // (masked, empty, with the focus); «ОК» (Enter) and «Отмена» (Esc). True for «ОК», with what was
    // typed in `login`. The password stays in `login` alone: the box keeps no copy once it is gone.
    virtual bool AskLogin(const std::string& text, Login& login) = 0;
    // Closes the window, which ends the program.
    virtual void Close() = 0;
};

}  // namespace qx
