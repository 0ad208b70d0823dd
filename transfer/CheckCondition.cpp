/*
 * Rewrites the condition in one pass from left to right: names are offered to `place`, and
 * everything else is copied through as it stands.
 */
#include "transfer/CheckCondition.h"

#include <cctype>

#include "db/AsciiCase.h"

namespace qx {

std::string CheckCondition(const std::string& source,
                           const std::function<std::optional<std::string>(const std::string&)>& place) {
    size_t i = source.find_first_not_of(" \t\r\n");
    if (i == std::string::npos || AsciiUpper(source.substr(i, 5)) != "CHECK") return {};
    i += 5;
    std::string out;
    auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\'' || c == '"') {
            const size_t close = source.find(c, i + 1);
            // An unclosed quote runs to the end of the text. A doubled apostrophe needs no special
            // case: 'it''s' is read as 'it' and then 's', and both are copied unchanged.
            const size_t end = close == std::string::npos ? source.size() : close + 1;
            const std::string quoted = source.substr(i, end - i);
            std::optional<std::string> put;
            // Only double quotes enclose a name; it is looked up without them and with its letter
            // case kept.
            if (c == '"' && quoted.size() >= 2) put = place(quoted.substr(1, quoted.size() - 2));
            out += put ? *put : quoted;
            i = end;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t end = i;
            while (end < source.size() && isNameChar(source[end])) ++end;
            const std::string name = source.substr(i, end - i);
            // The probe has no table to qualify a qualified name by.
            const bool qualified = (i > 0 && source[i - 1] == '.') || (end < source.size() && source[end] == '.');
            // Keywords such as AND are offered too, and stay as written when `place` returns
            // nothing.
            const std::optional<std::string> put = qualified ? std::nullopt : place(AsciiUpper(name));
            out += put ? *put : name;
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace qx
