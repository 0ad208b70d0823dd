/*
 * Picks a report's file name by the kind of run and writes the report, moving an earlier
 * conversion report aside first. WriteReportFile calls KeepEarlierReport for a conversion alone;
 * trial and refused reports skip that step. When the old report cannot be renamed, the new one is
 * not written, and the problem comes back as text.
 */
#include "shell/core/ReportFiles.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <system_error>

#include "db/Encoding.h"
#include "platform/System.h"
#include "shell/core/DatabaseFile.h"

namespace qx {

namespace fs = std::filesystem;

namespace {

// When a file was last written, as the local time of a file name.
std::string WrittenAt(const fs::path& file) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(file, ec);
    // The file clock may count from another epoch than the system clock, so the file's age is
    // carried over instead: a file written 60 seconds ago gives the present less 60 seconds. An
    // unreadable time counts as now.
    const auto when = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(
                          ec ? fs::file_time_type::duration{} : written - fs::file_time_type::clock::now());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // Without a local time from the system, the seconds themselves still tell the reports apart.
    const std::optional<std::tm> local = os::LocalTime(seconds);
    if (!local) return std::to_string(static_cast<long long>(seconds));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &*local);
    return text;
}

}  // namespace

fs::path ReportFileFor(const fs::path& folder, ReportKind kind) {
    switch (kind) {
        case ReportKind::Trial: return folder / "conversion-trial-report.txt";
        case ReportKind::Refused: return folder / "conversion-refused-report.txt";
        case ReportKind::Conversion: break;
    }
    return folder / "conversion-report.txt";
}

std::string KeepEarlierReport(const fs::path& file) {
    std::error_code ec;
    // With no earlier report there is nothing to keep, which is not a problem.
    if (!fs::is_regular_file(file, ec)) return {};
    const std::string stem = file.stem().string() + "-" + WrittenAt(file);
    fs::path kept = file.parent_path() / (stem + file.extension().string());
    // Two reports written in the same second would get one name, and a rename may replace an
    // existing file, so "-2", "-3" and so on are tried until a name is free.
    for (int n = 2; fs::exists(kept, ec); ++n)
        kept = file.parent_path() / (stem + "-" + std::to_string(n) + file.extension().string());
    fs::rename(file, kept, ec);
    if (!ec) return {};
    return ToCp1251("Не удалось сохранить прежний отчёт ") + PathText(file) + ToCp1251(" под именем ") +
           PathText(kept) + ToCp1251(", поэтому новый отчёт не записан. Проверьте права на папку.\r") + ec.message();
}

std::string WriteReportFile(const fs::path& file, ReportKind kind, const RunReport& report) {
    const std::string problem = kind == ReportKind::Conversion ? KeepEarlierReport(file) : std::string();
    return problem.empty() ? WriteReport(file, report) : problem;
}

}  // namespace qx
