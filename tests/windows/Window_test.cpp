// The Win32 window in the test's own process, under wine on a virtual display: its metrics, font and
// help text as the system lays them out, its boxes with a long path, the keys, the run's rhythm, and
// the version record behind the caption (this program's own record has no FileVersion string).
//
//   qx_window_tests [GTEST OPTIONS] [--program PROGRAM.exe]...
//
// Each --program is a built converter whose version record is checked.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"
#include "run/RunContext.h"
#include "shell/RunFolder.h"
#include "shell/core/ConverterFlow.h"
#include "shell/core/LoginRequest.h"
#include "shell/core/MessageText.h"
#include "shell/win/MainFm.h"
#include "shell/win/VersionRecord.h"

namespace {

using qx::win::TMainForm;

std::vector<std::wstring> programs;  // from the command line

std::string Utf8(const std::wstring& wide) { return qx::os::Utf8(std::filesystem::path(wide)); }

std::wstring Text(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A control's place in its parent's client area: left, top, width, height.
std::vector<long> Place(HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The window with its boxes recorded instead of shown (UTF-8, lines broken by "\n").
class RecordingForm : public TMainForm {
public:
    std::vector<std::string> errors, successes;
    void ShowErrorBox(const std::string& text) override { errors.push_back(qx::ToUtf8(qx::WithLineBreaks(text))); }
    void ShowSuccessBox(const std::string& text) override {
        successes.push_back(qx::ToUtf8(qx::WithLineBreaks(text)));
    }
    void ShowAttributeError(const std::string& text) override { errors.push_back(qx::ToUtf8(text)); }
};

// What the message loop would do with what is queued now.
void Pump(TMainForm& form) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) form.Dispatch(message);
}

// One window for the tests that only look at it: without a window manager wine waits two seconds for
// one that never comes each time a shown window is destroyed.
class WinWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shown = new TMainForm; }
    static void TearDownTestSuite() {
        delete shown;
        shown = nullptr;
    }
    static TMainForm* shown;
};
TMainForm* WinWindow::shown = nullptr;

TEST_F(WinWindow, HasTheDialogsMetricsAndPlaces) {
    const TMainForm& form = *shown;
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 454);
    EXPECT_EQ(client.bottom, 287);
    const LONG style = GetWindowLongW(form.Handle(), GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    EXPECT_TRUE(GetWindowLongW(form.Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(GetClassLongPtrW(form.Handle(), GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

    RECT frame, work;
    GetWindowRect(form.Handle(), &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1);

    EXPECT_EQ(Place(form.Panel1), (std::vector<long>{0, 230, 454, 57}));
    EXPECT_EQ(Place(form.Memo), (std::vector<long>{0, 0, 454, 230}));
    EXPECT_EQ(Place(form.btnMove), (std::vector<long>{320, 16, 121, 25}));
    EXPECT_EQ(Place(form.barProgress), (std::vector<long>{16, 49, 425, 6}));
    const std::pair<HWND, std::vector<long>> labels[] = {
        {form.Label1, {16, 16}}, {form.lblName, {72, 16}}, {form.Label2, {16, 32}}, {form.lblCount, {72, 32}}};
    for (const auto& [label, topLeft] : labels) {
        EXPECT_EQ(GetParent(label), form.Panel1);
        const std::vector<long> place = Place(label);
        EXPECT_EQ((std::vector<long>{place[0], place[1]}), topLeft);
    }
    EXPECT_EQ(Utf8(Text(form.Label1)), "Таблица");
    EXPECT_EQ(Utf8(Text(form.Label2)), "Счетчик");
    EXPECT_EQ(Text(form.lblName), L"");
    EXPECT_EQ(Text(form.lblCount), L"");
    EXPECT_EQ(ClassOf(form.btnMove), L"Button");
    EXPECT_EQ(Utf8(Text(form.btnMove)), "Конвертировать");
    EXPECT_TRUE(IsWindowEnabled(form.btnMove));

    // The progress bar clear of the counter and the button, inside the panel, 0 to 100, empty.
    RECT bar, other, overlap;
    GetWindowRect(form.barProgress, &bar);
    for (HWND control : {form.Label2, form.lblCount, form.btnMove}) {
        GetWindowRect(control, &other);
        EXPECT_FALSE(IntersectRect(&overlap, &bar, &other));
    }
    PBRANGE range = {};
    SendMessageW(form.barProgress, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    EXPECT_EQ(SendMessageW(form.barProgress, PBM_GETPOS, 0, 0), 0);
}

TEST_F(WinWindow, EveryControlHasTheFormsFont) {
    const TMainForm& form = *shown;
    for (HWND control : {form.Label1, form.lblName, form.Label2, form.lblCount, form.btnMove, form.Memo}) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW face = {};
        ASSERT_NE(GetObjectW(font, sizeof face, &face), 0);
        EXPECT_EQ(std::wstring(face.lfFaceName), L"MS Sans Serif");
        EXPECT_EQ(face.lfHeight, -11);
    }
}

TEST_F(WinWindow, HelpTextShowsItsSixteenLinesWholeWithoutScrollBars) {
    const TMainForm& form = *shown;
    const LONG style = GetWindowLongW(form.Memo, GWL_STYLE);
    EXPECT_EQ(style & (ES_MULTILINE | ES_READONLY), ES_MULTILINE | ES_READONLY);
    EXPECT_EQ(style & (WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL), 0);  // long lines would wrap, not scroll

    std::vector<std::wstring> lines;
    const std::wstring text = Text(form.Memo);
    for (size_t start = 0;;) {
        const size_t end = text.find(L"\r\n", start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 16u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Utf8(lines[i]), qx::ToUtf8(qx::HelpLines()[i])) << i;

    // As the edit lays them out: no line wrapped, the widest one inside the room, all sixteen in sight.
    EXPECT_EQ(SendMessageW(form.Memo, EM_GETLINECOUNT, 0, 0), 16);
    EXPECT_EQ(SendMessageW(form.Memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    RECT room;
    SendMessageW(form.Memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    const qx::win::ScreenDc screen;
    const qx::win::SelectedFont selected(screen.Get(), reinterpret_cast<HFONT>(SendMessageW(form.Memo, WM_GETFONT, 0, 0)));
    long widest = 0;
    size_t widestLine = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::wstring shown = lines[i];
        while (!shown.empty() && shown.back() == L' ') shown.pop_back();  // a trailing blank may hang over
        SIZE size = {};
        GetTextExtentPoint32W(screen.Get(), shown.c_str(), static_cast<int>(shown.size()), &size);
        if (size.cx > widest) {
            widest = size.cx;
            widestLine = i;
        }
    }
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen.Get(), &metrics);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(screen.Get(), LF_FACESIZE, face);
    std::printf("drawn in %s: widest help line %zu: %ld of %ld pixels; 16 lines: %ld of %ld pixels\n",
                Utf8(face).c_str(), widestLine + 1, widest, room.right - room.left, 16 * metrics.tmHeight,
                room.bottom - room.top);
    EXPECT_EQ(metrics.tmCharSet, RUSSIAN_CHARSET);  // Cyrillic glyphs, whatever the system's code page
    EXPECT_LE(widest, room.right - room.left) << Utf8(lines[widestLine]);
    EXPECT_LE(16 * metrics.tmHeight, room.bottom - room.top);
}

TEST_F(WinWindow, ButtonIsTheDefaultHasTheFocusAndComesFirstInTabOrder) {
    const TMainForm& form = *shown;
    EXPECT_EQ(GetFocus(), form.btnMove);
    EXPECT_EQ(GetWindowLongW(form.btnMove, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(LOWORD(SendMessageW(form.Handle(), DM_GETDEFID, 0, 0)), GetDlgCtrlID(form.btnMove));
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), nullptr, FALSE), form.btnMove);
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), form.btnMove, FALSE), form.Memo);
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), form.Memo, FALSE), form.btnMove);
}

TEST_F(WinWindow, CaptionFromARecordWithoutFileVersionLeavesNothingBetweenTheBrackets) {
    const std::wstring self = qx::win::OwnFile();
    EXPECT_EQ(qx::win::VersionString(self, L"FileDescription"), L"Окно без FileVersion");  // the record is read
    EXPECT_EQ(qx::win::VersionString(self, L"FileVersion"), L"");  // though its fixed part has 9.9.9.9
    EXPECT_EQ(Utf8(Text(shown->Handle())), "Конвертор QX1 в QX2 (версия )");
}

// What a box showed, read by a timer of this thread while the box's modal loop runs.
struct SeenBox {
    bool found = false, insideTheScreen = false, focusInPassword = false;
    std::vector<std::string> cut;        // the texts that need more room than they have
    std::vector<std::string> rewrapped;  // the texts whose lines the box broke again
};
SeenBox seenBox;

BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || ClassOf(window) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

BOOL CALLBACK MeasureText(HWND child, LPARAM seen) {
    const std::wstring text = Text(child);
    if (ClassOf(child) != L"Static" || text.empty()) return TRUE;
    RECT room, needed, unbroken = {0, 0, 0, 0};
    GetClientRect(child, &room);
    needed = {0, 0, room.right, 0};
    const HDC dc = GetDC(child);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    DrawTextW(dc, text.c_str(), -1, &unbroken, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);  // its own lines only
    if (previous) SelectObject(dc, previous);
    ReleaseDC(child, dc);
    auto& box = *reinterpret_cast<SeenBox*>(seen);
    if (needed.right > room.right || needed.bottom > room.bottom) box.cut.push_back(Utf8(text));
    if (needed.bottom > unbroken.bottom) box.rewrapped.push_back(Utf8(text));
    return TRUE;
}

// Looks at this thread's box once it shows, then closes it (the login box with «Отмена»).
void CALLBACK LookAtTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (!box) return;
    KillTimer(nullptr, timer);
    seenBox.found = true;
    RECT frame;
    GetWindowRect(box, &frame);
    seenBox.insideTheScreen = frame.left >= 0 && frame.top >= 0 && frame.right <= GetSystemMetrics(SM_CXSCREEN) &&
                              frame.bottom <= GetSystemMetrics(SM_CYSCREEN);
    EnumChildWindows(box, MeasureText, reinterpret_cast<LPARAM>(&seenBox));
    const HWND focus = GetFocus();
    seenBox.focusInPassword = focus && ClassOf(focus) == L"Edit" && (GetWindowLongW(focus, GWL_STYLE) & ES_PASSWORD);
    const bool login = FindWindowExW(box, nullptr, L"Edit", nullptr) != nullptr;
    PostMessageW(box, WM_COMMAND, login ? IDCANCEL : IDOK, 0);
}

// Every box as the system lays it out, with a folder path of 120 Cyrillic letters and more: each text
// whole in its room, the box inside the screen; a message box shows the lines it is given (the path
// broken between its folders) without breaking them again. (The login box wraps its text itself.)
TEST_F(WinWindow, EveryBoxShowsALongPathWholeInsideTheScreen) {
    TMainForm& form = *shown;
    const std::string folder = "Z:\\Базы клиентов для перехода на новую версию\\Филиал на Северной улице, бухгалтерия и "
                               "отдел продаж\\Конвертация";
    qx::RunSettings settings;
    settings.server = "127.0.0.1/3050";
    qx::Login login{"SYSDBA", {}};
    bool loginGiven = true;
    const std::pair<const char*, std::function<void()>> boxes[] = {
        {"error", [&] { form.ShowErrorBox(qx::ToCp1251("Не найден файл базы данных " + folder + "\\1\\Qx.gdb")); }},
        {"success",
         [&] {
             form.ShowSuccessBox(qx::SuccessText() + "\r" +
                                 qx::WarningsLine(2, qx::os::PathFromUtf8(folder + "\\2\\conversion-report.txt"), true));
         }},
        {"attribute", [&] { form.ShowAttributeError(qx::ToCp1251("Поле из " + folder + " не добавлено")); }},
        {"login", [&] { loginGiven = form.AskLogin(qx::LoginBoxText(settings, false), login); }},
    };
    for (const auto& [name, show] : boxes) {
        SCOPED_TRACE(name);
        seenBox = {};
        SetTimer(nullptr, 0, 50, LookAtTheBox);
        show();
        EXPECT_TRUE(seenBox.found);
        EXPECT_TRUE(seenBox.insideTheScreen);
        EXPECT_EQ(seenBox.cut, std::vector<std::string>{});
        if (std::string(name) == "login") {
            EXPECT_TRUE(seenBox.focusInPassword);
        } else {
            EXPECT_EQ(seenBox.rewrapped, std::vector<std::string>{});
        }
    }
    EXPECT_FALSE(loginGiven);  // «Отмена»
    EXPECT_TRUE(login.password.empty());
}

TEST(WinWindowRun, SpaceOrEnterPressesTheButtonAndTabLeavesTheHelpText) {
    qx::test::TempDir nowhere;
    RecordingForm form;
    form.workingFolder = nowhere.Path() / "nothing here";  // each press fails at once
    const auto key = [&](HWND to, WPARAM code) {
        PostMessageW(to, WM_KEYDOWN, code, 1);
        PostMessageW(to, WM_KEYUP, code, 0xC0000001);
        Pump(form);
    };
    key(form.btnMove, VK_SPACE);
    key(form.btnMove, VK_RETURN);
    EXPECT_EQ(form.errors.size(), 2u);
    EXPECT_EQ(GetFocus(), form.btnMove);  // back on the button after each run

    SetFocus(form.Memo);
    key(form.Memo, VK_RETURN);  // the default button, from anywhere
    EXPECT_EQ(form.errors.size(), 3u);
    SetFocus(form.Memo);
    key(form.Memo, VK_TAB);
    EXPECT_EQ(GetFocus(), form.btnMove);
}

TEST(WinWindowRun, DuringARunTheButtonIsDisabledAndClosingIsIgnored) {
    qx::test::RunFolder folder;
    RecordingForm form;
    form.workingFolder = folder.Path();
    const HWND window = form.Handle();
    std::wstring stepAtOnce, counterBeforeRepaint, counterAfterRepaint;
    bool enabledDuringRun = true, goneDuringRun = true;
    form.phases = {[&](qx::RunContext& run) {
        run.reporter.ShowProgress("CUSTOMER => COMP");
        stepAtOnce = Text(form.lblName);
        run.reporter.SetCounter("50");
        counterBeforeRepaint = Text(form.lblCount);
        run.reporter.ProcessMessages();
        counterAfterRepaint = Text(form.lblCount);
        enabledDuringRun = IsWindowEnabled(form.btnMove);
        PostMessageW(window, WM_CLOSE, 0, 0);  // as the caption's close box does
        run.reporter.ProcessMessages();
        goneDuringRun = !IsWindow(window);
        throw qx::Error("phase failed");
    }};

    SendMessageW(form.btnMove, BM_CLICK, 0, 0);

    EXPECT_EQ(stepAtOnce, L"CUSTOMER => COMP");
    EXPECT_EQ(counterBeforeRepaint, L"");  // a row's counter waits for the next repaint
    EXPECT_EQ(counterAfterRepaint, L"50");
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_FALSE(goneDuringRun);
    EXPECT_EQ(form.errors, std::vector<std::string>{"phase failed."});
    EXPECT_TRUE(form.successes.empty());
    EXPECT_TRUE(IsWindowEnabled(form.btnMove));
    EXPECT_EQ(GetFocus(), form.btnMove);

    SendMessageW(window, WM_CLOSE, 0, 0);  // idle again: closing closes
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(form.Handle(), nullptr);
}

TEST(WinVersionRecord, AFileWithoutARecordHasNoValues) {
    qx::test::TempDir dir;
    const std::filesystem::path file = dir.Path() / "plain.txt";
    std::ofstream(file) << "no record here\n";
    EXPECT_EQ(qx::win::VersionString(file.wstring(), L"FileVersion"), L"");
    EXPECT_EQ(qx::win::VersionString((dir.Path() / "missing.exe").wstring(), L"FileVersion"), L"");
}

TEST(WinVersionRecord, TheProgramsCarryTheirRecordAndManifest) {
    ASSERT_FALSE(programs.empty()) << "no --program given";
    for (const std::wstring& program : programs) {
        SCOPED_TRACE(Utf8(program));
        EXPECT_EQ(qx::win::VersionString(program, L"FileVersion"), L"1.0.0.27");
        EXPECT_EQ(qx::win::VersionString(program, L"ProductVersion"), L"1");
        EXPECT_EQ(Utf8(qx::win::VersionString(program, L"FileDescription")), "Конвертор БД qx1.9 -> qx2.0");

        DWORD ignored = 0;
        std::vector<unsigned char> record(GetFileVersionInfoSizeW(program.c_str(), &ignored));
        ASSERT_FALSE(record.empty());
        ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(record.size()), record.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(0, 1)));
        EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(27, 0)));
        WORD* translation = nullptr;
        ASSERT_TRUE(VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                                   &length));
        ASSERT_GE(length, 4u);
        EXPECT_EQ(translation[0], 0x0419);  // Russian
        EXPECT_EQ(translation[1], 1251);

        const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(image, nullptr);
        const HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        ASSERT_NE(manifest, nullptr);
        const auto* xml = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
        const std::string text(xml, SizeofResource(image, manifest));
        EXPECT_NE(text.find("Microsoft.Windows.Common-Controls"), std::string::npos);
        EXPECT_NE(text.find("<dpiAware"), std::string::npos);
        FreeLibrary(image);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int wideCount = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount);
    for (int i = 1; wide && i + 1 < wideCount; ++i)
        if (std::wstring(wide[i]) == L"--program") programs.push_back(wide[++i]);
    LocalFree(wide);
    return RUN_ALL_TESTS();
}
