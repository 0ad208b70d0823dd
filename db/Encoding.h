#pragma once
#include <string>
#include <string_view>

namespace qx {

// The core keeps text as Windows-1251 bytes; people read UTF-8.
std::string ToCp1251(std::string_view utf8);  // throws Error on text with no Windows-1251 form
std::string ToUtf8(std::string_view cp1251);

}  // namespace qx
