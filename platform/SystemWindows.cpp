// The Windows side of the system interface: the wide (W) Win32 functions throughout, code page 1251
// through the system's own tables, MD5 from CNG, the console's control events. The console's streams and
// its input read unseen stand beside it, in ConsoleWindows.cpp.
#include "platform/System.h"
#include "platform/WideText.h"

#include <windows.h>
#include <shellapi.h>

#include <bcrypt.h>
#include <winver.h>

// windows.h names ReplaceFileW so; ours is the interface's.
#undef ReplaceFile

#include <algorithm>
#include <atomic>

namespace qx::os {

namespace fs = std::filesystem;

namespace {

// Windows-1251 leaves byte 0x98 without a letter; the system's table passes it through as U+0098, which
// the POSIX side (iconv) refuses. Both sides say the same.
constexpr unsigned char cp1251Unassigned = 0x98;

// ---- Errors ----

std::string SystemMessage(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text(buffer ? buffer : L"", n);
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
        text.pop_back();
    const std::string number = std::to_string(code);
    return text.empty() ? "Windows error " + number : FromWideLenient(text, CodePage::Utf8) + " (" + number + ")";
}

// Win32 error codes with the system's own message, comparable with std::errc where there is a match:
// callers test for a full disk or a missing file the same way on both systems.
class WindowsCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    std::string message(int code) const override { return SystemMessage(static_cast<DWORD>(code)); }
    std::error_condition default_error_condition(int code) const noexcept override {
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return std::errc::no_such_file_or_directory;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return std::errc::permission_denied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::errc::device_or_resource_busy;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::errc::no_space_on_device;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::errc::file_exists;
        case ERROR_NOT_SAME_DEVICE:
            return std::errc::cross_device_link;
        case ERROR_DIR_NOT_EMPTY:
            return std::errc::directory_not_empty;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::errc::not_enough_memory;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
            return std::errc::invalid_argument;
        case ERROR_FILENAME_EXCED_RANGE:
            return std::errc::filename_too_long;
        case ERROR_TOO_MANY_OPEN_FILES:
            return std::errc::too_many_files_open;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return std::errc::not_supported;
        default:
            return std::error_condition(code, *this);
        }
    }
};

const std::error_category& Windows() {
    static const WindowsCategory category;
    return category;
}

std::error_code ErrorCode(DWORD code) { return std::error_code(static_cast<int>(code), Windows()); }
std::error_code LastError() { return ErrorCode(GetLastError()); }

// ---- Handles ----

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The module's file; a buffer that grows for long paths.
fs::path ModuleFile(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::path(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// ---- Wide text ----

namespace {

// The one conversion each way; `exact` refuses what has no form instead of putting something in its place.
std::optional<std::wstring> Widen(std::string_view bytes, CodePage page, bool exact) {
    if (bytes.empty()) return std::wstring();
    const UINT codePage = static_cast<UINT>(page);
    const DWORD flags = exact ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), n) != n) return std::nullopt;
    return wide;
}

std::optional<std::string> Narrow(std::wstring_view wide, CodePage page, bool exact) {
    if (wide.empty()) return std::string();
    const UINT codePage = static_cast<UINT>(page);
    // UTF-8 has a form for every character and only refuses half a surrogate pair; the system asks for no
    // default-character flag there.
    const bool utf8 = page == CodePage::Utf8;
    const DWORD flags = !exact ? 0 : utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const defaultUsed = exact && !utf8 ? &usedDefault : nullptr;
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, defaultUsed);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), size, bytes.data(), n, nullptr, defaultUsed) != n ||
        usedDefault)
        return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::wstring> ToWide(std::string_view bytes, CodePage page) { return Widen(bytes, page, true); }
std::optional<std::string> FromWide(std::wstring_view wide, CodePage page) { return Narrow(wide, page, true); }
std::wstring ToWideLenient(std::string_view bytes, CodePage page) {
    return Widen(bytes, page, false).value_or(std::wstring());
}
std::string FromWideLenient(std::wstring_view wide, CodePage page) {
    return Narrow(wide, page, false).value_or(std::string());
}

// ---- Shared libraries ----

std::unique_ptr<Library> Library::Load(const fs::path& file, std::string& problem) {
    // No message box for a missing or broken library: the program says it itself.
    DWORD previousMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
    // A library named by its full path finds the libraries it needs in its own folder first, as a
    // client library installed in its own folder expects.
    HMODULE handle = file.is_absolute() ? LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                                        : LoadLibraryW(file.c_str());
    const DWORD error = GetLastError();
    if (quiet) SetThreadErrorMode(previousMode, nullptr);
    if (!handle) {
        problem = SystemMessage(error);
        return nullptr;
    }
    return std::unique_ptr<Library>(new Library(handle));
}

Library::~Library() { FreeLibrary(static_cast<HMODULE>(handle_)); }

void* Library::Symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

fs::path Library::File() const { return ModuleFile(static_cast<HMODULE>(handle_)); }

std::string Library::FileVersion() const {
    // The fixed part of the version record: "3.0.11.33637"; InterBase 6's gds32.dll says 6.0.x.x.
    const std::wstring file = File().wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<unsigned char> record(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, record.data())) return {};
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD)
        return {};
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

std::vector<fs::path> ClientLibraryCandidates() {
    std::vector<fs::path> candidates;
    const fs::path folder = ProgramFile().parent_path();
    if (!folder.empty()) {
        candidates.push_back(folder / L"fbclient.dll");
        candidates.push_back(folder / L"gds32.dll");
    }
    candidates.push_back(L"fbclient.dll");
    candidates.push_back(L"gds32.dll");
    return candidates;
}

fs::path ProgramFile() { return ModuleFile(nullptr); }

// ---- Program arguments, environment, file names ----

std::error_code Arguments(int, char**, std::vector<std::string>& arguments) {
    arguments.clear();
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return LastError();
    for (int i = 1; i < count; ++i) arguments.push_back(FromWideLenient(wide[i], CodePage::Utf8));
    LocalFree(wide);
    return {};
}

std::optional<std::string> Environment(const char* name) {
    const std::optional<std::wstring> wideName = ToWide(name, CodePage::Utf8);
    if (!wideName) return std::nullopt;
    const wchar_t* value = _wgetenv(wideName->c_str());
    if (!value) return std::nullopt;
    return FromWideLenient(value, CodePage::Utf8);
}

// ---- Text ----

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    const std::optional<std::wstring> wide = ToWide(utf8, CodePage::Utf8);
    if (!wide || wide->find(static_cast<wchar_t>(cp1251Unassigned)) != std::wstring::npos) return std::nullopt;
    return FromWide(*wide, CodePage::Cp1251);
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    // One byte, one character: a table made once from the system's code page.
    static const std::array<wchar_t, 256> table = [] {
        std::array<wchar_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const std::optional<std::wstring> c = ToWide(std::string_view(&byte, 1), CodePage::Cp1251);
            t[static_cast<size_t>(b)] = b == cp1251Unassigned || !c || c->size() != 1 ? L'?' : c->front();
        }
        return t;
    }();
    std::wstring wide(cp1251.size(), L'\0');
    for (size_t i = 0; i < cp1251.size(); ++i) wide[i] = table[static_cast<unsigned char>(cp1251[i])];
    return FromWideLenient(wide, CodePage::Utf8);
}

// ---- Digest ----

std::optional<std::array<unsigned char, 16>> Md5(std::string_view bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
        return std::nullopt;
    const auto closeAlgorithm = [](BCRYPT_ALG_HANDLE a) { BCryptCloseAlgorithmProvider(a, 0); };
    const std::unique_ptr<void, decltype(closeAlgorithm)> algorithmOwner(algorithm, closeAlgorithm);
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) return std::nullopt;
    const auto destroyHash = [](BCRYPT_HASH_HANDLE h) { BCryptDestroyHash(h); };
    const std::unique_ptr<void, decltype(destroyHash)> hashOwner(hash, destroyHash);
    for (size_t at = 0; at < bytes.size();) {
        const ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size() - at, 1u << 30));
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at));
        if (!BCRYPT_SUCCESS(BCryptHashData(hash, data, n, 0))) return std::nullopt;
        at += n;
    }
    std::array<unsigned char, 16> digest{};
    if (!BCRYPT_SUCCESS(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        return std::nullopt;
    return digest;
}

// ---- Database file names ----

std::optional<std::string> ClientFileName(const fs::path& file, bool clientTakesUtf8) {
    // An older client reads the name in the ANSI code page (1251 on a Russian Windows), as the
    // system's own narrow functions do.
    return FromWide(file.native(), clientTakesUtf8 ? CodePage::Utf8 : CodePage::Ansi);
}

// The Windows client converts the name itself: UTF-8 when the parameters say so, else from the ANSI
// code page.
void PrepareClientFileNames() {}

// ---- Files of the working copy ----

std::error_code LinkOrCopy(const fs::path& from, const fs::path& to) {
    if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return {};
    // FAT, a network share, or `to` already there: a copy, replacing it.
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return LastError();
    return FlushFile(to);
}

std::error_code ReplaceFile(const fs::path& from, const fs::path& to) {
    // Write-through: the call returns once the rename is on the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return LastError();
    return {};
}

std::error_code FlushFile(const fs::path& file) {
    // FlushFileBuffers needs a handle open for writing; others may keep the file open meanwhile.
    const Handle handle(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.get() == INVALID_HANDLE_VALUE) return LastError();
    if (!FlushFileBuffers(handle.get())) return LastError();
    return {};
}

// A folder cannot be flushed on Windows; ReplaceFile's write-through already put the rename on the disk.
std::error_code FlushFolder(const fs::path&) { return {}; }

std::error_code FreeSpace(const fs::path& folder, std::uintmax_t& bytes) {
    bytes = 0;
    std::wstring name = folder.native();
    // A share's name needs its trailing backslash.
    if (!name.empty() && name.back() != L'\\' && name.back() != L'/') name += L'\\';
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(name.c_str(), &available, nullptr, nullptr)) return LastError();
    bytes = available.QuadPart;
    return {};
}

// ---- One program at a time ----

std::unique_ptr<FileLock> FileLock::Take(const fs::path& file, std::error_code& ec) {
    // Opened for nobody else to share, and gone with the last handle: the system closes it when the
    // process ends, however it ends.
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        ec = error == ERROR_SHARING_VIOLATION ? std::make_error_code(std::errc::device_or_resource_busy)
                                              : ErrorCode(error);
        return nullptr;
    }
    ec.clear();
    return std::unique_ptr<FileLock>(new FileLock(reinterpret_cast<std::intptr_t>(h), file));
}

FileLock::~FileLock() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

// ---- Stopping from outside ----

namespace {

std::atomic<int> requestedStop{0};
std::atomic<DWORD> closingEvent{CTRL_CLOSE_EVENT};

constexpr int stopInterrupt = 2, stopTerminate = 15, stopBreak = 21;

// Why the event could not be made; set once, before any handler runs.
std::error_code stoppedEventError;

// Set by StopCompleted; a closing console waits for it. Null when the system refused it.
HANDLE StoppedEvent() {
    static const Handle event = [] {
        Handle made(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!made) stoppedEventError = LastError();
        return made;
    }();
    return event.get();
}

// Written by a second request before the program ends, set before any request comes: as UTF-16 for a
// console, as UTF-8 for a file or a pipe.
std::wstring stopAtOnceWide;
std::string stopAtOnceUtf8;
std::atomic<bool> stopAtOnceSet{false};

void WriteStopAtOnceText() {
    if (!stopAtOnceSet.load()) return;
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(err, &mode))
        WriteConsoleW(err, stopAtOnceWide.data(), static_cast<DWORD>(stopAtOnceWide.size()), &written, nullptr);
    else
        WriteFile(err, stopAtOnceUtf8.data(), static_cast<DWORD>(stopAtOnceUtf8.size()), &written, nullptr);
}

// The second request does not wait for the safe point. It ends the process from this handler's thread
// without the libraries' detach code, which could wait on a lock that the stopped thread holds.
void RequestStopOrEnd(int code) {
    if (const int first = requestedStop.load(); first != 0) {
        WriteStopAtOnceText();
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(StopExitCode(first)));
    }
    RequestStop(code);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        RequestStopOrEnd(stopInterrupt);
        return TRUE;
    case CTRL_BREAK_EVENT:
        RequestStopOrEnd(stopBreak);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        if (requestedStop.load() == 0) closingEvent = event;
        RequestStop(stopTerminate);
        // Windows ends the process when this returns (and after about 5 s in any case): the run gets
        // that long to roll the old database back.
        WaitForSingleObject(StoppedEvent(), 4000);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

std::error_code InstallStopHandlers() {
    // Without the event a closing console would not wait for the rollback: no handler rather than half of one.
    if (!StoppedEvent()) return stoppedEventError;
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) return LastError();
    return {};
}

// The console's handlers are a list that every handler joins: none can be taken over.
void ReclaimStopHandlers() {}

int StopRequested() { return requestedStop.load(); }

void RequestStop(int code) {
    int none = 0;
    requestedStop.compare_exchange_strong(none, code);
}

void ClearStopRequest() {
    requestedStop = 0;
    if (HANDLE event = StoppedEvent()) ResetEvent(event);
}

std::string StopName(int code) {
    switch (code) {
    case stopInterrupt:
        return "Ctrl+C";
    case stopBreak:
        return "Ctrl+Break";
    case stopTerminate:
        switch (closingEvent.load()) {
        case CTRL_LOGOFF_EVENT:
            return "CTRL_LOGOFF_EVENT";
        case CTRL_SHUTDOWN_EVENT:
            return "CTRL_SHUTDOWN_EVENT";
        default:
            return "CTRL_CLOSE_EVENT";
        }
    default:
        return "event " + std::to_string(code);
    }
}

int StopExitCode(int code) { return 128 + code; }

void StopCompleted() {
    if (HANDLE event = StoppedEvent()) SetEvent(event);
}

void SetStopAtOnceText(std::string_view utf8) {
    stopAtOnceSet = false;
    stopAtOnceUtf8.assign(utf8);
    stopAtOnceWide = ToWideLenient(utf8, CodePage::Utf8);
    stopAtOnceSet = true;
}

// ---- Time ----

std::optional<std::tm> LocalTime(std::time_t time) {
    std::tm local{};
    if (localtime_s(&local, &time) != 0) return std::nullopt;
    return local;
}

}  // namespace qx::os
