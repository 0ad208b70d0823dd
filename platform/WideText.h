#pragma once
// The Windows API's text, UTF-16 in wchar_t, and the byte encodings: part of the Windows side of the
// system interface (defined in SystemWindows.cpp, for it and for the window on Windows; the POSIX side
// has no wide text).
#include <optional>
#include <string>
#include <string_view>

namespace qx::os {

// The byte encodings the program meets on Windows, by the system's code page numbers.
enum class CodePage : unsigned {
    Ansi = 0,  // the system's own narrow encoding (1251 on a Russian Windows)
    Cp1251 = 1251,
    Utf8 = 65001,
};

// Exact conversions: nothing when a byte sequence is no text in that code page, or when a character has
// no form there (no "best fit" look-alike: a wrong letter in a file name or a password is worse than none).
std::optional<std::wstring> ToWide(std::string_view bytes, CodePage page);
std::optional<std::string> FromWide(std::wstring_view wide, CodePage page);

// For showing text: every byte shows, a broken sequence as U+FFFD; a character the code page lacks
// becomes what the system puts instead ('?' or a look-alike).
std::wstring ToWideLenient(std::string_view bytes, CodePage page);
std::string FromWideLenient(std::wstring_view wide, CodePage page);

}  // namespace qx::os
