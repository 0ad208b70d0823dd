// Start-up on Windows: the window and its message loop; closing the window ends the program.
#include <windows.h>

#include <exception>
#include <string>

#include "platform/WideText.h"
#include "shell/win/MainFm.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    try {
        qx::win::TMainForm form(showCommand);
        return qx::win::RunMessageLoop(form);
    } catch (const std::exception& e) {  // the system refused a window or a font: nothing to show the run in
        // The system's words, in its ANSI code page.
        const std::wstring text =
            L"Окно программы не создано: " + qx::os::ToWideLenient(e.what(), qx::os::CodePage::Ansi);
        MessageBoxW(nullptr, text.c_str(), L"qx_conv19_20", MB_OK | MB_ICONERROR);
        return 1;
    }
}
