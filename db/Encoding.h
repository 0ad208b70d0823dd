#pragma once
#include <string>
#include <string_view>
#include <system_error>

namespace qx {

// The core keeps text as Windows-1251 bytes; people read UTF-8.
std::string ToCp1251(std::string_view utf8);  // throws Error on text with no Windows-1251 form
std::string ToUtf8(std::string_view cp1251);

// The system's own words for an error, as core text: Windows-1251 where they have that form (a Russian
// system's text does), else as the system gave them.
std::string SystemErrorText(const std::error_code& ec);

}  // namespace qx
