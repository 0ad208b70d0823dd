// A console program over the system interface's Windows side, for tests/windows/console_test.sh:
// it writes its arguments through qx::os::Console and, with --wait-stop, waits for Ctrl+C, Ctrl+Break
// or the console's closing the way the converter will.
//
//   qx_console_probe [--wait-stop MARKER_FOLDER] [--hang-after-stop] TEXT...
//
// With --wait-stop it writes MARKER_FOLDER\ready once its handlers are in place, and after a stop
// request "stopped by NAME", then (for a closing console, after a second's clean-up) MARKER_FOLDER\done,
// and ends with the request's exit code. With --hang-after-stop it never reaches that end, as a run
// whose server does not answer: only a second request ends it, saying "ended at once".
#include "platform/System.h"

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

void Mark(const std::wstring& folder, const wchar_t* name, const std::string& text) {
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary) << text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using qx::os::Console;
    using qx::os::Stream;
    std::wstring markers;
    bool hang = false;
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--wait-stop" && i + 1 < argc) markers = argv[++i];
        else if (arg == L"--hang-after-stop") hang = true;
        else texts.push_back(Utf8(arg));
    }
    Console(Stream::Out) << "terminal: " << (qx::os::IsTerminal(Stream::Out) ? "yes" : "no") << "\n";
    for (const std::string& text : texts) {
        Console(Stream::Out) << text << "\n";
        Console(Stream::Err) << "stderr: " << text << "\n";
    }
    Console(Stream::Out).flush();
    if (markers.empty()) return 0;

    qx::os::SetStopAtOnceText("ended at once\n");
    if (const std::error_code ec = qx::os::InstallStopHandlers()) {
        Console(Stream::Err) << "no stop handlers: " << ec.message() << "\n";
        return 1;
    }
    Mark(markers, L"ready", "ready");
    for (int i = 0; i < 3000 && qx::os::StopRequested() == 0; ++i) Sleep(10);
    const int code = qx::os::StopRequested();
    if (code == 0) {
        Console(Stream::Err) << "no stop request in 30 s\n";
        return 1;
    }
    Console(Stream::Out) << "stopped by " << qx::os::StopName(code) << std::endl;
    if (hang) {
        Mark(markers, L"hanging", qx::os::StopName(code));
        Sleep(60000);
        return 1;
    }
    // What the converter does before it may end: the old database's rollback.
    if (code == 15) Sleep(1000);
    Mark(markers, L"done", qx::os::StopName(code));
    qx::os::StopCompleted();
    return qx::os::StopExitCode(code);
}
