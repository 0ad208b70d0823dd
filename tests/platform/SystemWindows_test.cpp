// What only the Windows side of the system interface does; run under wine (qx_platform_tests.exe).
#ifdef _WIN32

#include "platform/System.h"
#include "platform/WideText.h"

#include <windows.h>

#include <regex>

#include <gtest/gtest.h>

namespace qx::test {
namespace {

namespace fs = std::filesystem;

TEST(SystemWindows, ClientLibraryCandidatesInOrder) {
    const fs::path folder = os::ProgramFile().parent_path();
    // The program's own folder comes before the bare names, and fbclient.dll before gds32.dll in
    // both. A bare name has no folder, so where it is found is left to the Windows search order.
    const std::vector<fs::path> expected = {folder / L"fbclient.dll", folder / L"gds32.dll", L"fbclient.dll",
                                            L"gds32.dll"};
    EXPECT_EQ(os::ClientLibraryCandidates(), expected);
}

TEST(SystemWindows, LibraryGivesItsEntryPointsFileAndVersion) {
    std::string problem;
    const std::unique_ptr<os::Library> library = os::Library::Load(L"kernel32.dll", problem);
    ASSERT_TRUE(library) << problem;
    EXPECT_TRUE(library->Symbol("GetTickCount"));
    EXPECT_FALSE(library->Symbol("qx_no_such_entry_point"));
    // "kernel32.dll" has 12 characters. Length and text are checked without regard to case, since
    // the system may report the module's name in capitals.
    EXPECT_EQ(library->File().filename().wstring().size(), 12u);
    EXPECT_EQ(_wcsicmp(library->File().filename().c_str(), L"kernel32.dll"), 0);
    // Four numbers with dots between them, such as 10.0.19041.1; the numbers themselves differ
    // from system to system.
    EXPECT_TRUE(std::regex_match(library->FileVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << library->FileVersion();
}

TEST(SystemWindows, LibraryByFullPath) {
    wchar_t system[MAX_PATH];
    // GetSystemDirectoryW returns the length of the path, or 0 when it fails and leaves nothing
    // usable in the buffer.
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    std::string problem;
    const auto library = os::Library::Load(fs::path(system) / L"version.dll", problem);
    ASSERT_TRUE(library) << problem;
    EXPECT_TRUE(library->Symbol("GetFileVersionInfoW"));
}

TEST(SystemWindows, AMissingLibraryGivesTheSystemsReasonAndCode) {
    std::string problem;
    EXPECT_FALSE(os::Library::Load(L"qx_no_such_library_42.dll", problem));
    // The wording of the reason depends on the system's language, so only the code in brackets is
    // looked for. 126 is ERROR_MOD_NOT_FOUND.
    EXPECT_NE(problem.find("(126)"), std::string::npos) << problem;
}

TEST(SystemWindows, ClientFileNameInTheAnsiCodePage) {
    const fs::path file = fs::path(L"C:\\Конвертер\\2\\QX.GDB");
    // With false the name has to be in the ANSI code page, so the outcome depends on the machine:
    // under 1251 the exact bytes, under another page no name at all instead of one with question
    // marks. When the ANSI page is itself UTF-8, neither branch applies and this name is not
    // checked.
    const std::optional<std::string> name = os::ClientFileName(file, false);
    if (GetACP() == 1251) {
        EXPECT_EQ(name, os::Utf8ToCp1251("C:\\Конвертер\\2\\QX.GDB"));
    } else if (GetACP() != CP_UTF8) {
        EXPECT_FALSE(name) << "code page " << GetACP() << " has no Cyrillic letters";
    }
    // ASCII letters have the same bytes in the ANSI code pages, so this check needs no condition.
    EXPECT_EQ(os::ClientFileName(L"C:\\plain\\QX.GDB", false), "C:\\plain\\QX.GDB");
}

TEST(SystemWindows, ClientFileNameRefusesAHalfCharacter) {
    // 0xD800 is the first half of a surrogate pair. Without its second half it is no character,
    // and UTF-8 has no form for it, so even a client that takes UTF-8 gets no name.
    const std::wstring broken = std::wstring(L"C:\\a") + static_cast<wchar_t>(0xD800) + L".gdb";
    EXPECT_FALSE(os::ClientFileName(broken, true));
}

// The exact conversions refuse what has no form; the lenient ones put something in its place.
TEST(SystemWindows, WideTextExactOrLenient) {
    using os::CodePage;
    const std::wstring halfPair(1, static_cast<wchar_t>(0xD800));
    struct ToWideCase {
        const char* what;
        std::string bytes;
        CodePage page;
        std::optional<std::wstring> exact;
        std::wstring lenient;
    };
    // nullopt in the exact column means a refusal. In the broken case 0xD0 opens a two-byte
    // sequence that never ends: the exact form refuses, the lenient one puts U+FFFD there. Byte
    // 0x98 has no letter in 1251, yet Windows maps it to U+0098, so here even the exact conversion
    // succeeds.
    const ToWideCase toWide[] = {
        {"empty", "", CodePage::Utf8, L"", L""},
        {"UTF-8", "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", CodePage::Utf8, L"Ёлка", L"Ёлка"},
        {"broken UTF-8", "a\xD0", CodePage::Utf8, std::nullopt, L"a\xFFFD"},
        {"Windows-1251", "\xA8\xEB\xEA\xE0", CodePage::Cp1251, L"Ёлка", L"Ёлка"},
        {"1251's byte without a letter", "\x98", CodePage::Cp1251, std::wstring(1, L'\x98'), std::wstring(1, L'\x98')},
    };
    for (const ToWideCase& c : toWide) {
        EXPECT_TRUE(os::ToWide(c.bytes, c.page) == c.exact) << c.what;
        EXPECT_TRUE(os::ToWideLenient(c.bytes, c.page) == c.lenient) << c.what;
    }
    struct FromWideCase {
        const char* what;
        std::wstring wide;
        CodePage page;
        std::optional<std::string> exact;
        std::string lenient;
    };
    // The replacement depends on the target page: EF BF BD is U+FFFD written in UTF-8, while 1251
    // has no such character and gets a plain question mark.
    const FromWideCase fromWide[] = {
        {"empty", L"", CodePage::Cp1251, "", ""},
        {"UTF-8", L"Ёлка", CodePage::Utf8, "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0"},
        {"half a surrogate pair", L"a" + halfPair, CodePage::Utf8, std::nullopt, "a\xEF\xBF\xBD"},
        {"Windows-1251", L"Ёлка", CodePage::Cp1251, "\xA8\xEB\xEA\xE0", "\xA8\xEB\xEA\xE0"},
        {"no such letter in 1251", L"\x4E2D", CodePage::Cp1251, std::nullopt, "?"},
    };
    for (const FromWideCase& c : fromWide) {
        EXPECT_EQ(os::FromWide(c.wide, c.page), c.exact) << c.what;
        EXPECT_EQ(os::FromWideLenient(c.wide, c.page), c.lenient) << c.what;
    }
}

TEST(SystemWindows, ErrorsCarryTheSystemsTextAndCompareAsPortableOnes) {
    // The folders on the way are missing too, not just the file. The system's own code stays in
    // ec, and its category makes it compare equal to the portable errc value, so callers can test
    // for a missing file without knowing Windows codes.
    const std::error_code ec = os::FlushFile(L"Z:\\qx\\no\\such\\file");
    ASSERT_TRUE(ec);
    EXPECT_STREQ(ec.category().name(), "windows");
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_NE(ec.message().find(std::to_string(ec.value())), std::string::npos) << ec.message();
}

TEST(SystemWindows, StopNamesSayWhatHappened) {
    EXPECT_EQ(os::StopName(2), "Ctrl+C");
    EXPECT_EQ(os::StopName(21), "Ctrl+Break");
    EXPECT_EQ(os::StopName(15), "CTRL_CLOSE_EVENT");
    // The exit code is 128 plus the stop code: 128 + 21 = 149.
    EXPECT_EQ(os::StopExitCode(21), 149);
}

// Console events need a console: console_test.sh runs these on a pseudo-terminal.
bool HasConsole() { return GetConsoleWindow() || os::IsTerminal(os::Stream::Out); }

// Sends a console event to this process and waits for the stop code it should leave behind. A skip
// or a failed assertion returns from this helper only, so callers should do nothing after it that
// depends on the event.
void ExpectEventGives(DWORD event, int code) {
    // The first request wins, so one left over from an earlier test would hide the code this event
    // brings.
    os::ClearStopRequest();
    // A true error code means failure. The handlers must be in place before the event is made,
    // since the default handling of Ctrl+C ends the process.
    ASSERT_FALSE(os::InstallStopHandlers());
    // Wine makes Ctrl+C only; Windows both.
    if (!GenerateConsoleCtrlEvent(event, 0)) GTEST_SKIP() << "the system made no event " << event << ": " << GetLastError();
    // The system runs the handler on a thread of its own.
    for (int i = 0; i < 300 && os::StopRequested() == 0; ++i) Sleep(10);
    // The wait above is at most 300 times 10 ms, about three seconds. If no event arrived by then,
    // StopRequested is still 0 and this fails instead of hanging.
    EXPECT_EQ(os::StopRequested(), code);
    os::ClearStopRequest();
}

TEST(SystemWindowsConsole, CtrlCReachesTheStopHandler) {
    if (!HasConsole()) GTEST_SKIP() << "no console";
    ExpectEventGives(CTRL_C_EVENT, 2);
}

TEST(SystemWindowsConsole, CtrlBreakReachesTheStopHandler) {
    if (!HasConsole()) GTEST_SKIP() << "no console";
    ExpectEventGives(CTRL_BREAK_EVENT, 21);
}

// What the console shows is what was written in UTF-8, read back from its screen.
TEST(SystemWindowsConsole, TextShowsOnTheConsoleAsWritten) {
    if (!os::IsTerminal(os::Stream::Out)) GTEST_SKIP() << "no console";
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const std::wstring expected = L"Ёлка в лесу — №7";
    os::Console(os::Stream::Out) << "Ёлка в лесу — №7" << std::endl;
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(out, &info));
    // Filled with spaces beforehand, so cells that were not read cannot pass for the expected
    // text.
    std::wstring shown(expected.size(), L' ');
    DWORD read = 0;
    // std::endl has moved the cursor to the start of the next line, so the text stands one row
    // above it.
    const COORD line = {0, static_cast<SHORT>(info.dwCursorPosition.Y - 1)};
    ASSERT_TRUE(ReadConsoleOutputCharacterW(out, shown.data(), static_cast<DWORD>(shown.size()), line, &read));
    EXPECT_TRUE(shown == expected) << "the console shows something else";
}

}  // namespace
}  // namespace qx::test

#endif  // _WIN32
