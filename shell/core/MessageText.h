#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

#include "run/RunReport.h"

namespace qx {

// The text of the error box: a full stop is added when the last character sorts after "." (as bytes).
std::string ErrorBoxText(const std::string& message);

// Messages separate their lines with "\r"; people get a line break.
std::string WithLineBreaks(const std::string& text);

// A box's text with its long lines broken before a window shows it, so that a long path wraps between
// its folders and no box grows wider than the screen: a line longer than `width` characters (what the
// window's box holds without wrapping it again) breaks
// after its last path separator ('/' or '\\') past the first sixth, else at its last blank, else at
// `width` (nothing is cut). The line ends the text had ("\r", "\n") stay; a break is "\r".
std::string BoxLines(const std::string& text, std::size_t width);

// Shown when a run has ended well (Windows-1251).
std::string SuccessText();
// Shown when a trial run has ended well: the conversion would succeed, and nothing was changed (or, when
// some of the old database's generators do not stand where the run found them, all but those).
std::string TrialSuccessText(bool sourceAsFound = true);
// The line that ends a failed or stopped run's message about the old database: unchanged, or its rows
// unchanged and its generators not all back.
std::string SourceStateText(bool sourceAsFound);

// The line the success box adds after SuccessText when the run had warnings: how many, and the report
// that lists them (or that it could not be written). Empty when there were none.
std::string WarningsLine(size_t warnings, const std::filesystem::path& report, bool reportWritten);

// A trial's end when the new database would refuse rows: how many, the first ones, and where the
// report (`report`) lists them.
std::string RefusedRowsText(const RunReport::RefusedRows& refused, const std::filesystem::path& report);

}  // namespace qx
