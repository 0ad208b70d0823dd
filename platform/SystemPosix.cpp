// The POSIX side of the system interface (Linux): dlopen, iconv, OpenSSL's MD5, fsync, signals and the
// terminal's echo.
#include "platform/System.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <link.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace qx::os {

namespace fs = std::filesystem;

// ---- Shared libraries ----

std::unique_ptr<Library> Library::Load(const fs::path& file, std::string& problem) {
    dlerror();
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        problem = reason ? reason : "dlopen failed";
        return nullptr;
    }
    return std::unique_ptr<Library>(new Library(handle));
}

Library::~Library() { dlclose(handle_); }

void* Library::Symbol(const char* name) const { return dlsym(handle_, name); }

fs::path Library::File() const {
    // Any entry point of the library tells which file it came from.
    link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    std::error_code ec;
    const fs::path real = fs::canonical(map->l_name, ec);
    return ec ? fs::path(map->l_name) : real;
}

std::string Library::FileVersion() const {
    // Libraries carry their version in the real file's name: libfbclient.so.3.0.11.
    const std::string name = File().filename().string();
    const std::size_t so = name.find(".so.");
    return so == std::string::npos ? std::string() : name.substr(so + 4);
}

std::vector<fs::path> ClientLibraryCandidates() { return {"libfbclient.so.2"}; }

fs::path ProgramFile() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

// ---- Program arguments, environment, file names ----

std::error_code Arguments(int argc, char** argv, std::vector<std::string>& arguments) {
    arguments.assign(argv + 1, argv + argc);
    return {};
}

std::optional<std::string> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// ---- Text ----

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Nothing when a character cannot be converted and `lenient` is off; with it, such a byte is '?'.
    std::optional<std::string> Convert(std::string_view in, bool lenient) {
        if (!Ok()) return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 2 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                const size_t used = static_cast<size_t>(dst - out.data());
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
            } else if (lenient) {
                if (dstLeft == 0) continue;
                *dst++ = '?';
                --dstLeft;
                ++src;
                --srcLeft;
            } else {
                return std::nullopt;
            }
        }
        out.resize(static_cast<size_t>(dst - out.data()));
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::optional<std::string> Utf8ToCp1251(std::string_view utf8) {
    static thread_local Converter c("CP1251", "UTF-8");
    return c.Convert(utf8, false);
}

std::string Cp1251ToUtf8(std::string_view cp1251) {
    static thread_local Converter c("UTF-8", "CP1251");
    return c.Convert(cp1251, true).value_or(std::string(cp1251));
}

// ---- Digest ----

std::optional<std::array<unsigned char, 16>> Md5(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 || length != 16)
        return std::nullopt;
    std::array<unsigned char, 16> result;
    std::copy(digest, digest + 16, result.begin());
    return result;
}

// ---- Database file names ----

std::optional<std::string> ClientFileName(const fs::path& file, bool) { return file.string(); }

void PrepareClientFileNames() {
    // The client converts file names between UTF-8 and the character type of the process, and keeps
    // the first one it sees; under the "C" locale a Cyrillic folder name cannot be opened.
    static const bool done = [] {
        const char* codeset = nl_langinfo(CODESET);
        if (codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return true;
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (std::setlocale(LC_CTYPE, name)) return true;
        return false;
    }();
    (void)done;
}

// ---- Files of the working copy ----

namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

std::error_code Sync(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return LastError();
    const int rc = ::fsync(fd);
    const std::error_code ec = rc == 0 ? std::error_code() : LastError();
    ::close(fd);
    return ec;
}

}  // namespace

std::error_code LinkOrCopy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (!ec) return {};
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec)
        ec = std::make_error_code(std::errc::io_error);
    if (!ec) ec = FlushFile(to);
    return ec;
}

std::error_code ReplaceFile(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return LastError();
    return FlushFolder(to.parent_path());
}

std::error_code FlushFile(const fs::path& file) { return Sync(file); }

std::error_code FlushFolder(const fs::path& folder) {
    const std::error_code ec = Sync(folder);
    // Some file systems cannot sync a folder; the files in it are synced.
    if (ec == std::errc::invalid_argument) return {};
    return ec;
}

std::error_code FreeSpace(const fs::path& folder, std::uintmax_t& bytes) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    bytes = ec ? 0 : space.available;
    return ec;
}

// ---- One program at a time ----

std::unique_ptr<FileLock> FileLock::Take(const fs::path& file, std::error_code& ec) {
    // A holder that lets go removes the file: a lock taken on the file it had open would guard nothing,
    // so the lock counts only on the file that has the name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            ec = LastError();
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ec = errno == EWOULDBLOCK ? std::make_error_code(std::errc::device_or_resource_busy) : LastError();
            ::close(fd);
            return nullptr;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            ec.clear();
            return std::unique_ptr<FileLock>(new FileLock(fd, file));
        }
        ::close(fd);
    }
    ec = std::make_error_code(std::errc::device_or_resource_busy);
    return nullptr;
}

FileLock::~FileLock() {
    // Removed while still held, so that nobody takes a lock on a file about to lose its name.
    ::unlink(file_.c_str());
    ::close(static_cast<int>(handle_));
}

// ---- Stopping from outside ----

namespace {

// Taken by whichever thread the system hands a signal to: lock-free, so safe in a handler.
std::atomic<int> requestedStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Set once the handlers are in place: only then are they taken back from a library that took them.
std::atomic<bool> stopHandlersInstalled{false};

// Written by a second request before the program ends: a fixed buffer, set before any signal comes.
char stopAtOnceText[2048];
std::atomic<size_t> stopAtOnceLength{0};

// The first request is noted; a second one does not wait for the safe point, says so, and ends the
// program with the first one's code.
void OnStopSignal(int signal) {
    int first = 0;
    if (requestedStop.compare_exchange_strong(first, signal)) return;
    if (const size_t length = stopAtOnceLength.load(); length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, stopAtOnceText, length);
        (void)written;  // nothing more can be done about it now
    }
    _exit(StopExitCode(first));
}

// The program's handler on SIGINT and SIGTERM.
std::error_code SetStopActions() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;
    if (sigemptyset(&action.sa_mask) != 0) return LastError();
    for (const int signal : {SIGINT, SIGTERM})
        if (sigaction(signal, &action, nullptr) != 0) return LastError();
    return {};
}

}  // namespace

std::error_code InstallStopHandlers() {
    if (const std::error_code ec = SetStopActions()) return ec;
    stopHandlersInstalled = true;
    return {};
}

void ReclaimStopHandlers() {
    if (stopHandlersInstalled) SetStopActions();  // they were set once: nothing new to report
}

int StopRequested() { return requestedStop.load(); }
void RequestStop(int code) {
    int none = 0;
    requestedStop.compare_exchange_strong(none, code);
}
void ClearStopRequest() { requestedStop = 0; }

std::string StopName(int code) {
    if (code == SIGINT) return "SIGINT";
    if (code == SIGTERM) return "SIGTERM";
    return "signal " + std::to_string(code);
}

int StopExitCode(int code) { return 128 + code; }

void StopCompleted() {}

void SetStopAtOnceText(std::string_view utf8) {
    stopAtOnceLength = 0;
    const size_t length = std::min(utf8.size(), sizeof stopAtOnceText);
    std::memcpy(stopAtOnceText, utf8.data(), length);
    stopAtOnceLength = length;
}

// ---- Time ----

std::optional<std::tm> LocalTime(std::time_t time) {
    std::tm local{};
    if (!localtime_r(&time, &local)) return std::nullopt;
    return local;
}

// ---- Console ----

bool IsTerminal(Stream stream) { return isatty(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1; }

std::ostream& Console(Stream stream) { return stream == Stream::Out ? std::cout : std::cerr; }

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

namespace {

// The terminal without its echo for as long as this lives; its settings as found afterwards.
class EchoOff {
public:
    EchoOff() : on_(tcgetattr(STDIN_FILENO, &found_) == 0) {
        if (!on_) return;
        termios quiet = found_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        on_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;  // what was typed ahead, shown, is dropped
    }
    ~EchoOff() {
        if (on_) tcsetattr(STDIN_FILENO, TCSANOW, &found_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool On() const { return on_; }

private:
    termios found_{};
    bool on_;
};

}  // namespace

std::optional<SecretText> ReadHiddenLine(std::string_view prompt) {
    if (!InputIsTerminal()) return std::nullopt;
    const EchoOff echoOff;
    if (!echoOff.On()) return std::nullopt;
    Console(Stream::Err) << prompt << std::flush;
    char typed[1024];
    std::size_t length = 0;
    std::optional<SecretText> line;
    for (;;) {
        if (StopRequested() != 0) break;
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the end of input: Ctrl+D
        if (c == '\n' || c == '\r') {
            line.emplace();
            *line = std::string_view(typed, length);
            break;
        }
        if (length < sizeof typed) typed[length++] = c;
    }
    WipeBytes(typed, sizeof typed);
    Console(Stream::Err) << std::endl;  // the Enter was not shown either
    return line;
}

}  // namespace qx::os
