/*
 * Takes a recipient text apart by its last angle brackets, after trimming the whole. What stands
 * before the opening bracket becomes the display name, without its outer quotes; without a full
 * pair of brackets the whole text is the address.
 */
#include "schema_helpers/SplitMailAddress.h"

namespace qx {

namespace {

// Control characters and blanks at both ends go; Cyrillic bytes (>= 0x80) are kept.
std::string Trim(std::string_view s) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t begin = 0, end = s.size();
    while (begin < end && blank(s[begin])) ++begin;
    while (end > begin && blank(s[end - 1])) --end;
    return std::string(s.substr(begin, end - begin));
}

}  // namespace

MailAddress SplitMailAddress(const std::string& text) {
    MailAddress result;
    const std::string s = Trim(text);
    const size_t open = s.rfind('<');
    const size_t close = s.rfind('>');

    if (open == std::string::npos || close == std::string::npos)
        result.address = s;
    else if (close > open)
        result.address = Trim(std::string_view(s).substr(open + 1, close - open - 1));

    if (open != std::string::npos) result.displayName = Trim(std::string_view(s).substr(0, open));

    std::string& name = result.displayName;
    if (!name.empty()) {
        // Only a name that starts with a quote is also cut to 255 bytes.
        if (name.front() == '"') name = name.substr(1, 255);
        // A name that was a single quote is empty by now, and back() needs a character.
        if (!name.empty() && name.back() == '"') name.pop_back();
    }
    return result;
}

}  // namespace qx
