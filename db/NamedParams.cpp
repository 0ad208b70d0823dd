#include "db/NamedParams.h"

#include <cctype>

#include "db/AsciiCase.h"

namespace qx {
namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

}  // namespace

PositionalText ToPositional(std::string_view text) {
    PositionalText out;
    out.text.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\'' || c == '"') {  // literal or quoted identifier; a doubled quote stays inside
            size_t j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = j < n ? j + 1 : n;
            out.text.append(text.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            size_t j = text.find('\n', i);
            size_t end = j == std::string_view::npos ? n : j;
            out.text.append(text.substr(i, end - i));
            i = end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t j = text.find("*/", i + 2);
            size_t end = j == std::string_view::npos ? n : j + 2;
            out.text.append(text.substr(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < n && IsNameStart(text[i + 1])) {
            size_t j = i + 1;
            while (j < n && IsNameChar(text[j])) ++j;
            out.markerNames.push_back(AsciiUpper(text.substr(i + 1, j - i - 1)));
            out.text.push_back('?');
            i = j;
        } else {
            out.text.push_back(c);
            ++i;
        }
    }
    return out;
}

}  // namespace qx
