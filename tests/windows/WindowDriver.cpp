// Runs the window program as an operator does and checks, from outside its process, what the operator
// sees: the caption, the button found by its class and text and pressed, the box that ends the run.
// Run under wine on a virtual display by tests/windows/window_test.sh.
//
//   qx_window_driver PROGRAM.exe FOLDER --converts|--target-busy|--asks-login|--fails-at-once
//
// --converts: the information box, OK, the window closes and the program exits with 0; the fresh target
//   kept as 2\QX.fresh.GDB and 2\conversion-report.txt written.
// --target-busy: a second attachment to FOLDER\2\QX.GDB, held through the server in QX_SERVER (ISC_USER,
//   ISC_PASSWORD) by fbclient.dll while the program runs with the same settings: the error box with the
//   gate's text, OK, the window idle again with the button enabled; closed, the program exits with 0.
// --asks-login: through the server in QX_SERVER without ISC_USER and ISC_PASSWORD; SYSDBA's password is in
//   QX_TEST_PASSWORD (qx_with_private_server --password-in), which the program does not get. The login
//   box after the button, its focus in the password field: Esc gives the refusal's error box, the window
//   idle, the target as it was; the button again, a wrong password and Enter give the box again, saying
//   so, and the right one converts: the information box, exit code 0. No file in folder 2 holds either
//   password.
// --fails-at-once: FOLDER\1\Qx.gdb missing: the error box naming it, the window idle again.
// Every box is checked to lie inside the screen; with QX_WINDOW_SHOTS set to a folder, the screen is
// saved there as a BMP file whenever a box shows.
#include <windows.h>

#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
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

// A control's text as it holds it now: asked by message, which the system carries to the other process
// (GetWindowText would give an edit's text from its creation).
std::wstring ControlText(HWND control) {
    std::wstring text(static_cast<size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    return text;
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

// This process's environment without the variable `name`, as a block CreateProcessW takes.
std::wstring EnvironmentWithout(const std::wstring& name) {
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1)
        if (_wcsnicmp(entry, (name + L"=").c_str(), name.size() + 1) != 0) block.append(entry).push_back(L'\0');
    FreeEnvironmentStringsW(strings);
    block.push_back(L'\0');
    return block;
}

class Program {
public:
    // `hidden`: a variable of this process the program does not get.
    Program(const std::wstring& file, const std::wstring& folder, const std::wstring& hidden = L"") {
        std::wstring commandLine = L"\"" + file + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        std::wstring environment = EnvironmentWithout(hidden.empty() ? L"QX_NO_SUCH_VARIABLE" : hidden);
        if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                            environment.data(), folder.c_str(), &startup, &info_))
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

std::string FileBytes(const std::wstring& file) {
    std::string bytes;
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Fail("cannot read " + Utf8(file));
    char chunk[1 << 16];
    DWORD got = 0;
    while (ReadFile(handle, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(handle);
    return bytes;
}

// The names of the files of a folder whose bytes hold `text`.
std::vector<std::string> FilesHolding(const std::wstring& folder, const std::string& text) {
    std::vector<std::string> found;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            FileBytes(folder + L"\\" + entry.cFileName).find(text) != std::string::npos)
            found.push_back(Utf8(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

// The screen as a 32-bit BMP file in QX_WINDOW_SHOTS, named by the moment; nothing when it is not set.
void Shot(const char* moment) {
    static int taken = 0;
    const std::wstring folder = Environment(L"QX_WINDOW_SHOTS");
    if (folder.empty()) return;
    std::this_thread::sleep_for(500ms);  // the box has painted
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;  // top row first
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD size = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
    // Opaque: a viewer takes the fourth byte, which the copy leaves 0, for transparency.
    for (DWORD at = 3; at < size; at += 4) static_cast<unsigned char*>(bits)[at] = 0xFF;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + size;
    char name[64];
    std::snprintf(name, sizeof name, "\\%02d-%s.bmp", ++taken, moment);
    const HANDLE out = CreateFileW((folder + std::wstring(name, name + std::strlen(name))).c_str(), GENERIC_WRITE, 0,
                                   nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (out != INVALID_HANDLE_VALUE) {
        WriteFile(out, &file, sizeof file, &written, nullptr);
        WriteFile(out, &header, sizeof header, &written, nullptr);
        WriteFile(out, bits, size, &written, nullptr);
        CloseHandle(out);
    }
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// A box as a person sees it: all of it inside the screen. (Whether its texts are whole is measured in
// the window's own process, qx_window_tests.exe: a font is a handle of the process that made it.)
void ExpectInsideTheScreen(HWND box) {
    RECT frame;
    GetWindowRect(box, &frame);
    Expect(frame.left >= 0 && frame.top >= 0 && frame.right <= GetSystemMetrics(SM_CXSCREEN) &&
               frame.bottom <= GetSystemMetrics(SM_CYSCREEN),
           "the box reaches past the screen: " + std::to_string(frame.left) + "," + std::to_string(frame.top) + " to " +
               std::to_string(frame.right) + "," + std::to_string(frame.bottom));
}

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

// The next box of the program, looked at as a person would (and shot), its title checked.
HWND NextBox(const Program& program, const char* moment) {
    const HWND box = WaitFor(300s, "box", [&] { return TopWindow(program.Id(), L"#32770"); });
    std::printf("box \"%s\": %s\n", Utf8(Text(box)).c_str(), Utf8(BoxText(box)).c_str());
    Expect(Text(box) == L"qx_conv19_20", "the box's title is " + Utf8(Text(box)));
    Shot(moment);
    ExpectInsideTheScreen(box);
    return box;
}

// Starts the program in the folder, presses the button and returns the box that ends the run, with the
// window.
struct Pressed {
    HWND window, button, box;
};
Pressed StartAndPress(const Program& program, const char* moment) {
    const HWND window = MainWindow(program);
    const HWND button = Child(window, L"Button", L"Конвертировать");
    Expect(button != nullptr, "no button \"Конвертировать\" in the window");
    Expect(IsWindowEnabled(button), "the button is disabled before the run");
    PostMessageW(button, BM_CLICK, 0, 0);  // posted: the click returns only when the run has ended
    return {window, button, NextBox(program, moment)};
}

void WaitGone(HWND box) {
    WaitFor(30s, "end of the box", [&] { return IsWindow(box) ? nullptr : box; });
}

void Confirm(HWND box) {
    const HWND ok = GetDlgItem(box, IDOK);
    Expect(ok != nullptr, "the box has no OK button");
    PostMessageW(ok, BM_CLICK, 0, 0);
    WaitGone(box);
}

// The login box's controls, told apart by class and style.
struct LoginBox {
    HWND text = nullptr, user = nullptr, password = nullptr;
};

// The login box that should show now: what it says, the user name filled in, «ОК» and «Отмена», the
// focus in the password field.
LoginBox ExpectLoginBox(HWND box, const std::wstring& said) {
    LoginBox parts;
    for (HWND child : Children(box)) {
        if (ClassOf(child) == L"Edit") (GetWindowLongW(child, GWL_STYLE) & ES_PASSWORD ? parts.password : parts.user) = child;
        if (ClassOf(child) == L"Static" && !parts.text) parts.text = child;
    }
    Expect(parts.text && parts.user && parts.password, "not the login box: " + Utf8(BoxText(box)));
    Expect(ControlText(parts.text).find(said) != std::wstring::npos, "the login box says: " + Utf8(ControlText(parts.text)));
    Expect(ControlText(parts.user) == L"SYSDBA", "the login box's user name is " + Utf8(ControlText(parts.user)));
    Expect(Text(GetDlgItem(box, IDOK)) == L"ОК" && Text(GetDlgItem(box, IDCANCEL)) == L"Отмена",
           "the login box's buttons are not «ОК» and «Отмена»");
    GUITHREADINFO gui = {};
    gui.cbSize = sizeof gui;
    Expect(GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &gui) && gui.hwndFocus == parts.password,
           "the focus is not in the password field");
    return parts;
}

// Types into a field of the program as the keyboard does, then the key that ends it (Enter, Esc).
void Type(HWND field, const std::wstring& text, WPARAM end) {
    for (const wchar_t c : text) PostMessageW(field, WM_CHAR, c, 1);
    PostMessageW(field, WM_KEYDOWN, end, 1);
    PostMessageW(field, WM_KEYUP, end, 0xC0000001);
}

void Converts(const std::wstring& file, const std::wstring& folder) {
    const Program program(file, folder);
    const Pressed pressed = StartAndPress(program, "success");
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
    const Pressed pressed = StartAndPress(program, "refusal");
    Expect(BoxText(pressed.box) == L"Обнаружены подключения к базе Tarvik 2.\nКонвертация возможна только при "
                                   L"полном\nотключении от базы данных.",
           "not the gate's error box");
    Confirm(pressed.box);
    Expect(IsWindow(pressed.window) && IsWindowVisible(pressed.window), "the window closed after a failed run");
    Expect(IsWindowEnabled(pressed.button), "the button stays disabled after a failed run");
    Expect(!FileExists(folder + L"\\2\\QX.converting.GDB"), "a refused run left a working copy");
    CloseAndExpectExit(program, pressed.window);
}

void FailsAtOnce(const std::wstring& file, const std::wstring& folder) {
    const Program program(file, folder);
    const Pressed pressed = StartAndPress(program, "failure");
    const std::wstring text = BoxText(pressed.box);
    Expect(text.rfind(L"Не найден файл базы данных ", 0) == 0 && text.find(L"Qx.gdb") != std::wstring::npos,
           "not the missing file's error box");
    Confirm(pressed.box);
    Expect(IsWindowVisible(pressed.window) && IsWindowEnabled(pressed.button), "the window is not idle after a failure");
    CloseAndExpectExit(program, pressed.window);
}

void AsksLogin(const std::wstring& file, const std::wstring& folder) {
    const std::wstring right = Environment(L"QX_TEST_PASSWORD"), wrong = L"not-" + right;
    Expect(!right.empty(), "--asks-login needs QX_TEST_PASSWORD");
    Expect(Environment(L"ISC_PASSWORD").empty(), "--asks-login needs ISC_PASSWORD unset");
    const std::wstring folder2 = folder + L"\\2", target = folder2 + L"\\QX.GDB";
    const std::string targetBefore = FileBytes(target);
    const Program program(file, folder, L"QX_TEST_PASSWORD");

    // Esc: the refusal's message, as before there was a box; nothing changed.
    Pressed pressed = StartAndPress(program, "login");
    Type(ExpectLoginBox(pressed.box, L"отказал во входе пользователю SYSDBA.").password, L"", VK_ESCAPE);
    WaitGone(pressed.box);
    const HWND refusal = NextBox(program, "login-cancelled");
    std::wstring said = BoxText(refusal);
    std::replace(said.begin(), said.end(), L'\n', L' ');  // wherever the box broke its lines
    Expect(said.find(L"отказал во входе пользователю SYSDBA. Проверьте имя и пароль в ISC_USER и ISC_PASSWORD.") !=
               std::wstring::npos,
           "not the refusal's error box");
    Confirm(refusal);
    Expect(IsWindowVisible(pressed.window) && IsWindowEnabled(pressed.button), "the window is not idle after «Отмена»");
    Expect(FileBytes(target) == targetBefore, "the target changed after «Отмена»");
    Expect(!FileExists(folder2 + L"\\QX.fresh.GDB") && !FileExists(folder2 + L"\\conversion-report.txt"),
           "a run refused at the login left files in folder 2");

    // A wrong password: asked again, saying so; the right one converts.
    PostMessageW(pressed.button, BM_CLICK, 0, 0);
    HWND box = NextBox(program, "login-again");
    Type(ExpectLoginBox(box, L", отказал во входе пользователю SYSDBA.").password, wrong, VK_RETURN);
    WaitGone(box);
    box = NextBox(program, "login-refused-again");
    Type(ExpectLoginBox(box, L"снова отказал во входе пользователю SYSDBA.").password, right, VK_RETURN);
    WaitGone(box);
    const HWND success = NextBox(program, "login-converted");
    Expect(BoxText(success).rfind(L"Процесс конвертации успешно завершен.", 0) == 0, "not the success box");
    Confirm(success);
    const DWORD code = program.Exit(60s);
    Expect(code == 0, "the program exited with " + std::to_string(code));
    Expect(FileExists(folder2 + L"\\QX.fresh.GDB"), "no 2\\QX.fresh.GDB");
    for (const std::wstring& password : {right, wrong})
        Expect(FilesHolding(folder2, Utf8(password)).empty(), "a password is in a file of folder 2");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc == 4 ? argv[3] : L"";
    if (mode != L"--converts" && mode != L"--target-busy" && mode != L"--asks-login" && mode != L"--fails-at-once") {
        std::fprintf(stderr,
                     "usage: qx_window_driver PROGRAM.exe FOLDER --converts|--target-busy|--asks-login|--fails-at-once\n");
        return 2;
    }
    try {
        wchar_t folder[MAX_PATH];
        if (!GetFullPathNameW(argv[2], MAX_PATH, folder, nullptr)) Fail("bad folder " + Utf8(argv[2]));
        if (mode == L"--converts") {
            Converts(argv[1], folder);
        } else if (mode == L"--target-busy") {
            TargetBusy(argv[1], folder);
        } else if (mode == L"--asks-login") {
            AsksLogin(argv[1], folder);
        } else {
            FailsAtOnce(argv[1], folder);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qx_window_driver: %s\n", e.what());
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
