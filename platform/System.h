#pragma once
// Everything that differs between the operating systems, behind one interface: SystemPosix.cpp holds
// the POSIX side, SystemWindows.cpp the Windows side, and the build compiles exactly one of them.
// Nothing else in the program calls the operating system for these things.
#include <array>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/SecretText.h"

// windows.h makes ReplaceFile a macro for ReplaceFileW, which would rename ours where it was included
// first. (Included after this header it still does: such a file says #undef ReplaceFile itself.)
#ifdef ReplaceFile
#undef ReplaceFile
#endif

namespace qx::os {

// ---- Shared libraries ----

// A library loaded at run time; unloaded when destroyed.
class Library {
public:
    // Loads `file`; a bare file name is searched for as the system searches. Null when it cannot be
    // loaded, with the system's reason in `problem`.
    static std::unique_ptr<Library> Load(const std::filesystem::path& file, std::string& problem);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    void* Symbol(const char* name) const;  // null when the library has no such entry point
    std::filesystem::path File() const;    // the file the system actually loaded
    std::string FileVersion() const;       // the file's own version, where the system keeps one; else empty

private:
    explicit Library(void* handle) : handle_(handle) {}
    void* handle_;
};

// Where the database client library is looked for, in order: on Windows fbclient.dll, then gds32.dll,
// each first in the program's own folder and then by the system's search; elsewhere libfbclient.so.2.
std::vector<std::filesystem::path> ClientLibraryCandidates();

// The running program's own file.
std::filesystem::path ProgramFile();

// ---- Program arguments, environment, file names ----

// The program's arguments after its own name, as UTF-8 (on Windows from the wide command line: the
// narrow one is in the ANSI code page and loses letters). A failure leaves `arguments` empty.
std::error_code Arguments(int argc, char** argv, std::vector<std::string>& arguments);
// An environment variable as UTF-8; nothing when it is not set.
std::optional<std::string> Environment(const char* name);

// A path from UTF-8 text and back; a narrow string is not UTF-8 to every system's library.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// ---- Text ----

// Windows-1251 bytes from UTF-8; nothing when a character has no Windows-1251 form.
std::optional<std::string> Utf8ToCp1251(std::string_view utf8);
// UTF-8 from Windows-1251 bytes; a byte with no meaning becomes '?'.
std::string Cp1251ToUtf8(std::string_view cp1251);

// ---- Digest ----

// Nothing when the system's digest is not available (a crippled crypto library).
std::optional<std::array<unsigned char, 16>> Md5(std::string_view bytes);

// ---- Database file names ----

// A file name as the client library takes it: UTF-8 when it says so (Firebird 2.5 and later), else in
// the system's own narrow encoding (the ANSI code page on Windows). Nothing when the name has no form in
// that encoding.
std::optional<std::string> ClientFileName(const std::filesystem::path& file, bool clientTakesUtf8);
// Before the client library's first use: lets it read and write UTF-8 file names.
void PrepareClientFileNames();

// ---- Files of the working copy ----

// A second name for `from`, as a hard link where the file system has them, else a copy.
std::error_code LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to);
// `from` takes the name `to` in one step, replacing what was there, and the new name is on the disk.
std::error_code ReplaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
// What was written to the file is on the disk.
std::error_code FlushFile(const std::filesystem::path& file);
// Renames inside the folder are on the disk (a no-op where the system does that with the rename).
std::error_code FlushFolder(const std::filesystem::path& folder);
// Bytes free for this user in the folder.
std::error_code FreeSpace(const std::filesystem::path& folder, std::uintmax_t& bytes);

// ---- One program at a time ----

// A lock on a file that one holder at a time can take, across processes: held until the object is
// destroyed or the process ends, however it ends (the system lets it go then, after a kill too). The
// file is made when missing and removed when the lock is let go.
class FileLock {
public:
    // Takes the lock on `file`. Null when it cannot: `ec` is std::errc::device_or_resource_busy when
    // someone else holds it, else the system's reason.
    static std::unique_ptr<FileLock> Take(const std::filesystem::path& file, std::error_code& ec);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock(std::intptr_t handle, std::filesystem::path file) : handle_(handle), file_(std::move(file)) {}
    std::intptr_t handle_;  // the open file that holds the lock
    std::filesystem::path file_;
};

// ---- Stopping from outside ----

// Ctrl+C, Ctrl+Break, closing the console, SIGINT and SIGTERM only note a request; the program stops at
// its next safe point. A second Ctrl+C, Ctrl+Break, SIGINT or SIGTERM ends the program at once with the
// first one's exit code, for when that point does not come (a server that does not answer); the engine
// undoes the work of an attachment that goes away. Codes follow the signal numbers: 2 interrupt
// (SIGINT, Ctrl+C), 15 terminate (SIGTERM, console closed, log-off, shutdown), 21 Ctrl+Break. A failure
// leaves such a stop as the system's own: the program ends at once.
std::error_code InstallStopHandlers();
// Takes SIGINT and SIGTERM back for those handlers when a library has put its own over them since. The
// database client does at its first attachment: its handler wakes a thread of its own that asks the
// client's shutdown callbacks, and a program ending while that thread runs crashes (the client's
// globals go under it). A no-op before InstallStopHandlers, and on Windows.
void ReclaimStopHandlers();
int StopRequested();  // the code of the first request, or 0; safe in a handler
void RequestStop(int code);
void ClearStopRequest();
std::string StopName(int code);  // "SIGINT", "Ctrl+C", ...
int StopExitCode(int code);      // 128 + code, the shells' convention
// The program has finished stopping (the old database rolled back); on Windows a closing console
// waits for this, up to the few seconds the system grants.
void StopCompleted();
// The last words (UTF-8) written to the error stream when a second request ends the program at once:
// prepared beforehand, since a handler may neither convert nor allocate.
void SetStopAtOnceText(std::string_view utf8);

// ---- Time ----

// The calendar time in the computer's own time zone; nothing when the system cannot say it.
std::optional<std::tm> LocalTime(std::time_t time);

// ---- Console ----

enum class Stream { Out, Err };
bool IsTerminal(Stream stream);
// A stream that shows UTF-8 text right wherever it goes: through the console's wide-character output
// on a Windows console, as the bytes themselves to a file, a pipe or a POSIX terminal.
std::ostream& Console(Stream stream);

// Whether standard input is a terminal (a console on Windows) that a person types into.
bool InputIsTerminal();
// A line typed at that terminal without showing it, as UTF-8 (a password), after `prompt` (UTF-8) on
// the error stream: the echo goes off before the prompt shows, so that nothing typed after it is ever
// shown, and is back as it was afterwards, however the reading ends; the line then ends on the screen.
// Nothing at the end of input, when standard input is no terminal, or when a stop is asked for
// meanwhile (Ctrl+C: the request stays noted). Polls for that request every tenth of a second.
std::optional<SecretText> ReadHiddenLine(std::string_view prompt);

}  // namespace qx::os
