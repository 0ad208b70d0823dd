/*
 * Puts the platform's text conversions into the core's terms: ToCp1251 turns a failed conversion
 * into an Error, while SystemErrorText falls back to the original text.
 */
#include "db/Encoding.h"

#include "db/Error.h"
#include "platform/System.h"

namespace qx {

std::string ToCp1251(std::string_view utf8) {
    std::optional<std::string> text = os::Utf8ToCp1251(utf8);
    if (!text) throw Error("Text has no Windows-1251 form: " + std::string(utf8));
    return std::move(*text);
}

std::string ToUtf8(std::string_view cp1251) { return os::Cp1251ToUtf8(cp1251); }

std::string SystemErrorText(const std::error_code& ec) {
    const std::string text = ec.message();
    return os::Utf8ToCp1251(text).value_or(text);
}

}  // namespace qx
