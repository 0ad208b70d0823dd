/*
 * Rewrites the ":name" parameters of an SQL text in one pass from left to right. ReplaceParams
 * does the scanning and asks a callback for each replacement; ToPositional runs on it with a
 * callback that notes the name and answers "?", so names and markers stay in step. Quoted text and
 * comments are copied in whole pieces, so a colon inside them is never taken for a parameter.
 */
#include "db/NamedParams.h"

#include <cctype>

#include "db/AsciiCase.h"

namespace qx {
namespace {

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

}  // namespace

std::string ReplaceParams(std::string_view text, const std::function<std::string(const std::string&)>& replacement) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\'' || c == '"') {  // literal or quoted identifier; a doubled quote stays inside
            size_t j = i + 1;
            while (j < n) {
                if (text[j] == c) {
                    // In 'it''s' the doubled quote is stepped over as a pair and the last quote
                    // ends the literal; an unclosed one runs to the end of the text.
                    if (j + 1 < n && text[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            size_t end = j < n ? j + 1 : n;
            out.append(text.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            size_t j = text.find('\n', i);
            size_t end = j == std::string_view::npos ? n : j;
            out.append(text.substr(i, end - i));
            i = end;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t j = text.find("*/", i + 2);
            size_t end = j == std::string_view::npos ? n : j + 2;
            out.append(text.substr(i, end - i));
            i = end;
        } else if (c == ':' && i + 1 < n && IsNameStart(text[i + 1])) {
            size_t j = i + 1;
            while (j < n && IsNameChar(text[j])) ++j;
            // For ":id, 1" the name ends at the comma and the callback gets "ID".
            out += replacement(AsciiUpper(text.substr(i + 1, j - i - 1)));
            i = j;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

PositionalText ToPositional(std::string_view text) {
    PositionalText out;
    out.text = ReplaceParams(text, [&](const std::string& name) {
        // A repeated name is noted each time: ":a + :A" gives "? + ?" and the names A, A.
        out.markerNames.push_back(name);
        return std::string("?");
    });
    return out;
}

}  // namespace qx
