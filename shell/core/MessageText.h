#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace qx {

// The text of the error box: a full stop is added when the last character sorts after "." (as bytes).
std::string ErrorBoxText(const std::string& message);

// Messages separate their lines with "\r"; people get a line break.
std::string WithLineBreaks(const std::string& text);

// Shown when a run has ended well (Windows-1251).
std::string SuccessText();
// Shown when a trial run has ended well: the conversion would succeed, and nothing was changed (or, when
// the old database's generators could not be put back, all but those).
std::string TrialSuccessText(bool sourceAsFound = true);

// The line the success box adds after SuccessText when the run had warnings: how many, and the report
// that lists them (or that it could not be written). Empty when there were none.
std::string WarningsLine(size_t warnings, const std::filesystem::path& report, bool reportWritten);

}  // namespace qx
