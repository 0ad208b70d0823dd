// Runs the window program as an operator does and checks, from outside its process, what the operator
// sees: the caption, the button found by its class and text and pressed, the box that ends the run.
// Run under wine on a virtual display by tests/windows/window_test.sh.
//
//   qx_window_driver PROGRAM.exe FOLDER --converts|--target-busy
//
// --converts: the information box, OK, the window closes and the program exits with 0; the fresh target
//   kept as 2\QX.fresh.GDB and 2\conversion-report.txt written.
// --target-busy: a second attachment to FOLDER\2\QX.GDB, held through the server in QX_SERVER (ISC_USER,
//   ISC_PASSWORD) by fbclient.dll while the program runs with the same settings: the error box with the
//   gate's text, OK, the window idle again with the button enabled; closed, the program exits with 0.
#include <windows.h>

#include <ibase.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::wstring Text(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring Environment(const wchar_t* name) {
    wchar_t value[1024];
    const DWORD n = GetEnvironmentVariableW(name, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

// Waits up to `limit` for `found` to give a window.
HWND WaitFor(std::chrono::seconds limit, const char* what, const std::function<HWND()>& found) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const HWND window = found()) return window;
        if (std::chrono::steady_clock::now() > end) Fail(std::string("no ") + what + " after " + std::to_string(limit.count()) + " s");
        std::this_thread::sleep_for(50ms);
    }
}

// A visible top-level window of the process, of the class.
struct TopSearch {
    DWORD process;
    const wchar_t* className;
    HWND found;
};
BOOL CALLBACK CheckTop(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<TopSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.process || !IsWindowVisible(window) || ClassOf(window) != search.className) return TRUE;
    search.found = window;
    return FALSE;
}
HWND TopWindow(DWORD process, const wchar_t* className) {
    TopSearch search = {process, className, nullptr};
    EnumWindows(CheckTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK AddChild(HWND child, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
    return TRUE;
}
std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

HWND Child(HWND parent, const wchar_t* className, const std::wstring& text) {
    for (HWND child : Children(parent))
        if (ClassOf(child) == className && Text(child) == text) return child;
    return nullptr;
}

// A message box's text, its lines joined by "\n".
std::wstring BoxText(HWND box) {
    std::wstring text;
    for (HWND child : Children(box))
        if (ClassOf(child) == L"Static" && !Text(child).empty()) text = Text(child);
    std::wstring lines;
    for (const wchar_t c : text)
        if (c != L'\r') lines += c;
    return lines;
}

void Expect(bool condition, const std::string& what) {
    if (!condition) Fail(what);
}

class Program {
public:
    Program(const std::wstring& file, const std::wstring& folder) {
        std::wstring commandLine = L"\"" + file + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                            &startup, &info_))
            Fail("cannot start " + Utf8(file) + ", error " + std::to_string(GetLastError()));
        WaitForInputIdle(info_.hProcess, 30000);
    }
    ~Program() {
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    DWORD Id() const { return info_.dwProcessId; }
    // The exit code, once the program has ended within `limit`.
    DWORD Exit(std::chrono::seconds limit) const {
        if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count() * 1000)) != WAIT_OBJECT_0)
            Fail("the program is still running " + std::to_string(limit.count()) + " s after its window was closed");
        DWORD code = 0;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION info_ = {};
};

// An attachment to a database through the server, by the client library loaded by name.
class Attachment {
public:
    explicit Attachment(const std::wstring& file) : library_(LoadLibraryW(L"fbclient.dll")) {
        if (!library_) Fail("cannot load fbclient.dll");
        attach_ = reinterpret_cast<decltype(&isc_attach_database)>(
            reinterpret_cast<void*>(GetProcAddress(library_, "isc_attach_database")));
        detach_ = reinterpret_cast<decltype(&isc_detach_database)>(
            reinterpret_cast<void*>(GetProcAddress(library_, "isc_detach_database")));
        if (!attach_ || !detach_) Fail("fbclient.dll lacks isc_attach_database or isc_detach_database");
        const std::wstring server = Environment(L"QX_SERVER");
        if (server.empty()) Fail("--target-busy needs QX_SERVER");
        const std::wstring user = Environment(L"ISC_USER");
        const std::string name = Utf8(server) + ":" + Utf8(file);
        std::string dpb(1, static_cast<char>(isc_dpb_version1));
        const auto add = [&](char tag, const std::string& value) {
            dpb += tag;
            dpb += static_cast<char>(value.size());
            dpb += value;
        };
        add(isc_dpb_user_name, user.empty() ? "SYSDBA" : Utf8(user));
        add(isc_dpb_password, Utf8(Environment(L"ISC_PASSWORD")));
        dpb += {static_cast<char>(isc_dpb_utf8_filename), 0};
        ISC_STATUS_ARRAY status = {};
        if (attach_(status, 0, name.c_str(), &handle_, static_cast<short>(dpb.size()), dpb.data()) != 0)
            Fail("cannot attach " + name + ", status " + std::to_string(status[1]));
    }
    ~Attachment() {
        ISC_STATUS_ARRAY status = {};
        if (handle_) detach_(status, &handle_);
        FreeLibrary(library_);
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

private:
    HMODULE library_;
    decltype(&isc_attach_database) attach_ = nullptr;
    decltype(&isc_detach_database) detach_ = nullptr;
    isc_db_handle handle_ = 0;
};

bool FileExists(const std::wstring& file) { return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The program's window, once it shows, with its caption checked.
HWND MainWindow(const Program& program) {
    const HWND window = WaitFor(60s, "window of class TMainForm", [&] { return TopWindow(program.Id(), L"TMainForm"); });
    const std::wstring caption = Text(window);
    std::printf("caption: %s\n", Utf8(caption).c_str());
    Expect(caption == L"Конвертор QX1 в QX2 (версия 1.0.0.27)", "the caption is " + Utf8(caption));
    return window;
}

void CloseAndExpectExit(const Program& program, HWND window) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    const DWORD code = program.Exit(60s);
    Expect(code == 0, "the program exited with " + std::to_string(code));
}

// Starts the program in the folder, presses the button and returns the box that ends the run, with the
// window.
struct Pressed {
    HWND window, button, box;
};
Pressed StartAndPress(const Program& program) {
    const HWND window = MainWindow(program);
    const HWND button = Child(window, L"Button", L"Конвертировать");
    Expect(button != nullptr, "no button \"Конвертировать\" in the window");
    Expect(IsWindowEnabled(button), "the button is disabled before the run");
    PostMessageW(button, BM_CLICK, 0, 0);  // posted: the click returns only when the run has ended
    const HWND box = WaitFor(300s, "box at the end of the run", [&] { return TopWindow(program.Id(), L"#32770"); });
    std::printf("box \"%s\": %s\n", Utf8(Text(box)).c_str(), Utf8(BoxText(box)).c_str());
    Expect(Text(box) == L"qx_conv19_20", "the box's title is " + Utf8(Text(box)));
    return {window, button, box};
}

void Confirm(HWND box) {
    const HWND ok = GetDlgItem(box, IDOK);
    Expect(ok != nullptr, "the box has no OK button");
    PostMessageW(ok, BM_CLICK, 0, 0);
    WaitFor(30s, "end of the box", [&] { return IsWindow(box) ? nullptr : box; });
}

void Converts(const std::wstring& file, const std::wstring& folder) {
    const Program program(file, folder);
    const Pressed pressed = StartAndPress(program);
    // Its own two lines first; a line on the run's warnings may follow them.
    Expect(BoxText(pressed.box).rfind(L"Процесс конвертации успешно завершен.\nНажмите ОК для выхода из программы.", 0) == 0,
           "not the success box");
    Confirm(pressed.box);
    const DWORD code = program.Exit(60s);
    Expect(code == 0, "the program exited with " + std::to_string(code));
    Expect(!IsWindow(pressed.window), "the window is still there");
    Expect(FileExists(folder + L"\\2\\QX.fresh.GDB"), "no 2\\QX.fresh.GDB");
    Expect(FileExists(folder + L"\\2\\conversion-report.txt"), "no 2\\conversion-report.txt");
}

void TargetBusy(const std::wstring& file, const std::wstring& folder) {
    const Attachment other(folder + L"\\2\\QX.GDB");
    const Program program(file, folder);
    const Pressed pressed = StartAndPress(program);
    Expect(BoxText(pressed.box) == L"Обнаружены подключения к базе Tarvik 2.\nКонвертация возможна только при "
                                   L"полном отключении от базы данных.",
           "not the gate's error box");
    Confirm(pressed.box);
    Expect(IsWindow(pressed.window) && IsWindowVisible(pressed.window), "the window closed after a failed run");
    Expect(IsWindowEnabled(pressed.button), "the button stays disabled after a failed run");
    Expect(!FileExists(folder + L"\\2\\QX.converting.GDB"), "a refused run left a working copy");
    CloseAndExpectExit(program, pressed.window);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc == 4 ? argv[3] : L"";
    if (mode != L"--converts" && mode != L"--target-busy") {
        std::fprintf(stderr, "usage: qx_window_driver PROGRAM.exe FOLDER --converts|--target-busy\n");
        return 2;
    }
    try {
        wchar_t folder[MAX_PATH];
        if (!GetFullPathNameW(argv[2], MAX_PATH, folder, nullptr)) Fail("bad folder " + Utf8(argv[2]));
        if (mode == L"--converts") {
            Converts(argv[1], folder);
        } else {
            TargetBusy(argv[1], folder);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qx_window_driver: %s\n", e.what());
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
