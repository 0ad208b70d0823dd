#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "plan/ConversionPhases.h"
#include "shell/core/ConverterWindow.h"

namespace qx {

// The window's behaviour, free of any window toolkit: what it shows when it is made, what pressing
// its button does, and when it may close. A toolkit's window implements ConverterWindow and hands
// its events here.
class ConverterFlow {
public:
    explicit ConverterFlow(ConverterWindow& window) : window_(window) {}

    // The window is made: the caption with the program file's version, and the help text.
    void Create(const std::string& fileVersion);

    // The button: the conversion of the databases in the folder's "1" and "2", the button disabled
    // meanwhile. Success shows its box (with a line for the warnings, if any) and closes the window; a
    // failure shows the error box and the window stays, idle. A stop signal closes the window without a
    // box. Ignored during a run.
    // A login refused while the databases are opened asks for another in the login box and runs again
    // with it, as often as the box's «ОК» is pressed; «Отмена» ends with the refusal's message. The
    // password typed lives only as long as this call.
    void Convert(const std::filesystem::path& workingFolder, const std::vector<Phase>& phases);

    bool IsConverting() const { return converting_; }
    // Not while a run holds the databases: its components live in the run's frame.
    bool MayClose() const { return !converting_; }
    // For the window to call now and then: a stop signal outside a run closes the window.
    void CloseIfStopAsked();

private:
    // The login box for the settings' refused login; true when a new one was given.
    bool AskLogin(RunSettings& settings, bool again);

    ConverterWindow& window_;
    bool converting_ = false;
};

// The caption for the program file's version: "Конвертор QX1 в QX2 (версия 1.0.0.27)" (Windows-1251).
std::string Caption(const std::string& fileVersion);

// The help text's sixteen lines, Windows-1251; several end in a blank where the sentence goes on.
const std::vector<std::string>& HelpLines();

}  // namespace qx
