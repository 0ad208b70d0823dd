#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "run/RunContext.h"
#include "run/RunReport.h"
#include "shell/core/RunSettings.h"

namespace qx {

using Phase = std::function<void(RunContext&)>;

// The conversion run without its window: connect, check, mark, clean up, copy phase by phase,
// and always roll back the old database and close both.
class ConversionRun {
public:
    ConversionRun(RunReporter& reporter, RunSettings settings, std::vector<Phase> phases = AllPhases());
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Throws Error carrying the text the operator is shown; the end of the run has happened by then.
    void Execute();

    // The source clean-up, then the migration plan in its order.
    static std::vector<Phase> AllPhases();

    // The report of the last run that got past opening the databases (also written beside the target).
    bool HasReport() const { return hasReport_; }
    const RunReport& Report() const { return report_; }

private:
    void Connect();
    void CheckTargetIsFree();
    void CheckSourceEdition();
    void CheckTargetEdition();
    void WriteUnderConversionMarks();
    std::exception_ptr EndRun();
    void CountRows(bool atStart);
    void WriteReportFile();

    RunReporter& reporter_;
    RunSettings settings_;
    std::vector<Phase> phases_;
    ReportingReporter recorder_;
    std::unique_ptr<RunContext> run_;  // the components and the lists, for the length of one run
    RunReport report_;
    bool hasReport_ = false;
};

}  // namespace qx
