// The Windows side of the system interface's console: UTF-8 streams that reach a console as UTF-16
// whatever its code page (and a file or a pipe as the bytes themselves), and a line read from the
// console's keyboard unseen. The rest of the Windows side is SystemWindows.cpp.
#include "platform/System.h"
#include "platform/WideText.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <streambuf>

namespace qx::os {

namespace {

HANDLE StandardHandle(Stream stream) { return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE); }

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// UTF-8 in; to a console as UTF-16 through WriteConsoleW (the console's code page never matters), to a
// file or a pipe as the bytes themselves. Unbuffered towards the stream, so that each insertion arrives
// whole from any thread; lines are written out as they end (at once for the error stream).
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(Stream stream)
        : handle_(StandardHandle(stream)), console_(IsConsole(handle_)), eager_(stream == Stream::Err) {}
    ~ConsoleBuffer() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        WriteOut(true);
    }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_.append(s, static_cast<size_t>(n));
        return Written(n);
    }
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        const std::lock_guard<std::mutex> lock(mutex_);
        pending_ += traits_type::to_char_type(ch);
        return Written(1) == 1 ? ch : traits_type::eof();
    }
    int sync() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return WriteOut(true) ? 0 : -1;
    }

private:
    std::streamsize Written(std::streamsize n) {
        if (eager_ || pending_.find('\n') != std::string::npos || pending_.size() >= 4096) WriteOut(false);
        return n;
    }

    // Everything pending; on a console a character cut at the end waits for its other bytes.
    bool WriteOut(bool all) {
        if (pending_.empty()) return true;
        if (!console_) {
            bool ok = true;
            size_t at = 0;
            while (at < pending_.size()) {
                DWORD written = 0;
                const DWORD n = static_cast<DWORD>(std::min<size_t>(pending_.size() - at, 1u << 20));
                if (!WriteFile(handle_, pending_.data() + at, n, &written, nullptr) || written == 0) {
                    ok = false;
                    break;
                }
                at += written;
            }
            pending_.clear();
            return ok;
        }
        size_t end = pending_.size();
        if (!all) end = CompleteUtf8(pending_);
        // Bytes that are not UTF-8 still show, each broken sequence as U+FFFD.
        const std::wstring wide = ToWideLenient(std::string_view(pending_).substr(0, end), CodePage::Utf8);
        pending_.erase(0, end);
        size_t at = 0;
        while (at < wide.size()) {
            DWORD written = 0;
            const DWORD n = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
            if (!WriteConsoleW(handle_, wide.data() + at, n, &written, nullptr) || written == 0) return false;
            at += written;
        }
        return true;
    }

    // Where the last whole UTF-8 character ends.
    static size_t CompleteUtf8(const std::string& s) {
        size_t i = s.size();
        for (int back = 0; back < 4 && i > 0; ++back) {
            const auto c = static_cast<unsigned char>(s[i - 1]);
            if ((c & 0xC0) != 0x80) {
                const size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
                return i - 1 + length <= s.size() ? s.size() : i - 1;
            }
            --i;
        }
        return s.size();
    }

    HANDLE handle_;
    bool console_;
    bool eager_;
    std::mutex mutex_;
    std::string pending_;
};

}  // namespace

bool IsTerminal(Stream stream) { return IsConsole(StandardHandle(stream)); }

bool InputIsTerminal() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }

namespace {

// The console's input key by key and unseen for as long as this lives (Ctrl+C still goes to the stop
// handler); its mode as found afterwards.
class EchoOff {
public:
    explicit EchoOff(HANDLE input) : input_(input), on_(GetConsoleMode(input, &found_) != 0) {
        if (on_)
            on_ = SetConsoleMode(input, (found_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT)) |
                                            ENABLE_PROCESSED_INPUT) != 0;
    }
    ~EchoOff() {
        if (on_) SetConsoleMode(input_, found_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
    bool On() const { return on_; }

private:
    HANDLE input_;
    DWORD found_ = 0;
    bool on_;
};

}  // namespace

std::optional<SecretText> ReadHiddenLine(std::string_view prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (!IsConsole(input)) return std::nullopt;
    const EchoOff echoOff(input);
    if (!echoOff.On()) return std::nullopt;
    Console(Stream::Err) << prompt << std::flush;
    wchar_t typed[512];
    std::size_t length = 0;
    bool ended = false;
    // Key presses only: a key's character, Backspace taking the last one back, Enter ending the line.
    while (!ended) {
        if (StopRequested() != 0) break;
        const DWORD ready = WaitForSingleObject(input, 100);
        if (ready == WAIT_TIMEOUT) continue;
        INPUT_RECORD record = {};
        DWORD got = 0;
        if (ready != WAIT_OBJECT_0 || !ReadConsoleInputW(input, &record, 1, &got)) break;
        if (got == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const wchar_t c = record.Event.KeyEvent.uChar.UnicodeChar;
        for (WORD i = 0; i < std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1) && !ended; ++i) {
            if (c == L'\r' || c == L'\n')
                ended = true;
            else if (c == L'\b')
                length -= length > 0 ? 1 : 0;
            else if (c >= L' ' && length < std::size(typed))
                typed[length++] = c;
        }
        WipeBytes(&record, sizeof record);
    }
    std::optional<SecretText> line;
    if (ended) {
        char utf8[3 * std::size(typed)];
        const int n = WideCharToMultiByte(CP_UTF8, 0, typed, static_cast<int>(length), utf8, sizeof utf8, nullptr,
                                          nullptr);
        line.emplace();
        *line = std::string_view(utf8, static_cast<std::size_t>(n > 0 ? n : 0));
        WipeBytes(utf8, sizeof utf8);
    }
    WipeBytes(typed, sizeof typed);
    Console(Stream::Err) << std::endl;  // the Enter was not shown either
    return line;
}

std::ostream& Console(Stream stream) {
    if (stream == Stream::Out) {
        static ConsoleBuffer buffer(Stream::Out);
        static std::ostream out(&buffer);
        return out;
    }
    static ConsoleBuffer buffer(Stream::Err);
    static std::ostream err(&buffer);
    return err;
}

}  // namespace qx::os
