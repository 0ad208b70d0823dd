#pragma once
// The program's one window on Windows, drawn with the Win32 API: the help text, the button that
// starts the conversion and the two labels the run reports through. What it does is ConverterFlow's.
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plan/ConversionPhases.h"
#include "shell/core/ConverterFlow.h"
#include "shell/win/Handles.h"

namespace qx::win {

class TMainForm : public ConverterWindow {
public:
    // Creates the window with its controls and shows it (FormCreate runs on the way).
    explicit TMainForm(int showCommand = SW_SHOWNORMAL);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    HWND Handle() const { return window_.Get(); }  // null once the window is closed
    bool IsConverting() const { return flow_.IsConverting(); }

    // One message of the thread's queue, with the dialog keys (Tab, Enter, Space) as a dialog has them.
    void Dispatch(MSG& message);

    void btnMoveClick();

    // The controls; the window owns them and destroys them with itself.
    HWND Panel1 = nullptr;
    HWND Label1 = nullptr;
    HWND lblName = nullptr;
    HWND Label2 = nullptr;
    HWND lblCount = nullptr;
    HWND btnMove = nullptr;
    HWND barProgress = nullptr;  // the whole run, under the labels and the button
    HWND Memo = nullptr;

    // The folder holding "1" and "2": the folder the program was started from.
    std::filesystem::path workingFolder;
    std::vector<Phase> phases = ConversionPhases();

    // ConverterWindow: texts are the core's (Windows-1251, "\r" between lines).
    void ShowProgress(const std::string& stepText) override;
    void SetStepLabel(const std::string& text) override;
    void SetCounter(const std::string& text) override;
    void ProcessMessages() override;
    void Beep() override;
    void ShowAttributeError(const std::string& text) override;
    void Warning(const std::string&) override {}  // the window keeps its texts; the report lists them
    void SetProgress(int percent) override;
    void SetCaption(const std::string& text) override;
    void SetHelpText(const std::vector<std::string>& lines) override;
    void EnableButton(bool enabled) override;
    void ShowErrorBox(const std::string& text) override;
    void ShowSuccessBox(const std::string& text) override;
    bool AskLogin(const std::string& text, Login& login) override;
    void Close() override;

private:
    // A label's text as the run last set it; it reaches the label at the next repaint, not at every row.
    struct LabelText {
        HWND label = nullptr;
        std::string text;
        bool changed = false;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void FormCreate();
    void ShowChangedLabels();
    static void ShowLabel(LabelText& label);
    int Scaled(int pixels) const;

    FontHandle font_;  // declared first: it outlives the controls that use it
    int dpi_ = 96;
    HWND focus_ = nullptr;  // the control that gets the focus back when the window is active again
    LabelText step_, counter_;
    ConverterFlow flow_{*this};
    // Declared last: the window goes first, also when the constructor fails half-way, while the rest
    // still answers its last messages.
    OwnedWindow window_;
};

// The message loop of the program: until the window is closed.
int RunMessageLoop(TMainForm& form);

}  // namespace qx::win
