#pragma once
#include <string>

namespace qx {

// The text of the error box: a full stop is added when the last character sorts after "." (as bytes).
std::string ErrorBoxText(const std::string& message);

// Messages separate their lines with "\r"; people get a line break.
std::string WithLineBreaks(const std::string& text);

// Shown when a run has ended well (Windows-1251).
std::string SuccessText();

}  // namespace qx
