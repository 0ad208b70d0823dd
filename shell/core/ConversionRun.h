#pragma once
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "db/Error.h"
#include "plan/ConversionPhases.h"
#include "run/RunContext.h"
#include "run/RunReport.h"
#include "shell/core/FolderClaim.h"
#include "shell/core/InterruptibleReporter.h"
#include "shell/core/ReportFiles.h"
#include "shell/core/RunFiles.h"
#include "shell/core/RunSettings.h"
#include "shell/core/SourceGenerators.h"
#include "shell/core/WorkingCopy.h"

namespace qx {

// What becomes of the converted working copy when the run succeeds.
enum class RunKind {
    Conversion,  // it takes the new database's name
    Trial,       // it is removed: the run only shows whether the conversion would succeed, its warnings and
                 // every row the new database would refuse
};

// The conversion run without its window: connect, check, mark, clean up, copy phase by phase,
// and always roll back the old database and close both.
class ConversionRun {
public:
    ConversionRun(RunReporter& reporter, RunSettings settings, std::vector<Phase> phases = ConversionPhases(),
                  RunKind kind = RunKind::Conversion);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Throws Error carrying the text the operator is shown; the end of the run has happened by then.
    void Execute();

    // The report of the last run that got past opening the databases (also written beside the target,
    // where ReportFiles.h says).
    bool HasReport() const { return hasReport_; }
    const RunReport& Report() const { return report_; }
    // Where the report was to be written, and whether it was.
    const std::filesystem::path& ReportFile() const { return reportFile_; }
    bool ReportWritten() const { return reportWritten_; }

private:
    void Connect();
    RunReport::Database DatabaseFacts(const std::filesystem::path& file, const Connection& db) const;
    // The checks, the marks and the phases; their failure, told in the operator's words.
    std::exception_ptr Convert();
    void CheckAndMark();
    void RunPhases(std::string& phaseName);
    void SwitchTargetToWorkingCopy();
    // Always: roll back, count, put the old database's generators back, close both. A failure of its
    // own fails a run that had none.
    std::exception_ptr EndRun(std::exception_ptr failure);
    // The working copy takes the new database's name, or goes (a trial's, a failed run's).
    std::exception_ptr FinishTarget(std::exception_ptr failure);
    void PutWorkingCopyInPlace();
    // The report's kind and file for the run as far as it got.
    ReportKind Kind() const;
    std::filesystem::path ReportPath() const;
    void KeepReport();

    RunReporter& reporter_;
    ReportingReporter recorder_{reporter_};  // keeps the steps and warnings for the report
    InterruptibleReporter checked_{recorder_};  // what the run reports to: stops it when asked to
    RunSettings settings_;
    std::vector<Phase> phases_;
    RunKind kind_;
    std::filesystem::path sourceFile_, targetFile_;
    std::optional<RunFiles> files_;       // once both files are found
    std::unique_ptr<FolderClaim> claim_;  // the new database's folder, ours for the length of one run
    std::unique_ptr<RunContext> run_;  // the components and the lists, for the length of one run
    std::optional<WorkingCopy> workingCopy_;  // set once the target has been copied
    std::optional<SourceGenerators> sourceGenerators_;  // as the run found them, once past the checks
    bool converting_ = false;     // past the checks: the run is converting
    bool countedBefore_ = false;  // the target's rows were counted before the first phase
    std::optional<bool> targetForcedWrites_;  // the target's own write mode, when its copy's was switched off
    RunReport report_;
    bool hasReport_ = false;
    std::filesystem::path reportFile_;
    bool reportWritten_ = false;
};

}  // namespace qx
