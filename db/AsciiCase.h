#pragma once
#include <algorithm>
#include <string>
#include <string_view>

namespace qx {

// Names of tables, columns, parameters, SQL words and files compare without regard to letter case, and
// only A to Z count as letters: the bytes of Windows-1251 letters stay as they are whatever the locale.

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = AsciiUpper(c);
    return upper;
}

inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// A name as the engine keeps an unquoted one: a letter A to Z, then letters A to Z, digits, "_" and
// "$". Such a name needs no quotes in any dialect; any other is kept as it was quoted.
inline bool IsPlainUpperName(std::string_view name) {
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    return !name.empty() && letter(name[0]) && std::all_of(name.begin(), name.end(), [&](char c) {
               return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$';
           });
}

}  // namespace qx
