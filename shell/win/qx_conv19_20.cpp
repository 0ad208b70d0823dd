// Start-up on Windows: the window and its message loop; closing the window ends the program.
#include <windows.h>

#include <exception>
#include <string>

#include "shell/win/MainFm.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    try {
        qx::win::TMainForm form(showCommand);
        return qx::win::RunMessageLoop(form);
    } catch (const std::exception& e) {  // the system refused a window or a font: nothing to show the run in
        const std::string reason = e.what();  // the system's words, in its ANSI code page
        std::wstring text(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, reason.c_str(), -1, nullptr, 0)), L'\0');
        MultiByteToWideChar(CP_ACP, 0, reason.c_str(), -1, text.data(), static_cast<int>(text.size()));
        text = L"Окно программы не создано: " + text.substr(0, text.find(L'\0'));
        MessageBoxW(nullptr, text.c_str(), L"qx_conv19_20", MB_OK | MB_ICONERROR);
        return 1;
    }
}
