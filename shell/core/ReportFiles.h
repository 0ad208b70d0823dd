#pragma once
#include <filesystem>
#include <string>

#include "run/RunReport.h"

namespace qx {

// Which run a report is of, and so where it goes, in folder "2" beside the new database:
enum class ReportKind {
    Conversion,  // "conversion-report.txt": a conversion that got to converting, whatever its result
    Trial,       // "conversion-trial-report.txt": a trial (--check)
    Refused,     // "conversion-refused-report.txt": a conversion refused at its checks, which changed nothing
};

std::filesystem::path ReportFileFor(const std::filesystem::path& folder, ReportKind kind);

// A conversion's report never replaces an earlier one: a file already there is kept under a name with
// the time it was written ("conversion-report-2024-05-31_14-02-07.txt"). Returns the problem
// (Windows-1251) when it cannot be, or "".
std::string KeepEarlierReport(const std::filesystem::path& file);

// Writes a run's report as `file`, keeping an earlier conversion's report first. Returns the problem
// (Windows-1251) when it cannot be written, or "".
std::string WriteReportFile(const std::filesystem::path& file, ReportKind kind, const RunReport& report);

}  // namespace qx
