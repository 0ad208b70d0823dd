#include "shell/core/ConversionRun.h"

#include <chrono>
#include <string>

#include "db/ClientLibrary.h"
#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/FailureCause.h"
#include "plan/EditionGate.h"
#include "plan/TargetTables.h"
#include "plan/UnderConversionMarks.h"
#include "run/Interrupt.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/GeneratorPutBack.h"
#include "shell/core/GeneratorRights.h"
#include "shell/core/MessageText.h"
#include "shell/core/OneFileTarget.h"
#include "shell/core/RunDatabases.h"
#include "shell/core/RunFailure.h"
#include "shell/core/SchemaRights.h"
#include "shell/core/SourceRowCounts.h"
#include "shell/core/TargetAtSwap.h"
#include "shell/core/TargetRowCounts.h"
#include "source_prep/SourceCleanup.h"

namespace qx {

namespace {

std::string PhaseName(const Phase& phase, size_t index) {
    if (!phase.name.empty()) return phase.name;
    return ToCp1251("Этап ") + std::to_string(index + 1);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool IsEnvironmentFailure(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const Error& e) {
        return CauseOf(e) == FailureCause::Environment;
    } catch (...) {
    }
    return false;
}

}  // namespace

ConversionRun::ConversionRun(RunReporter& reporter, RunSettings settings, std::vector<Phase> phases, RunKind kind)
    : reporter_(reporter), settings_(std::move(settings)), phases_(std::move(phases)), kind_(kind) {}

ConversionRun::~ConversionRun() = default;

void ConversionRun::Execute() {
    hasReport_ = false;
    reportFile_.clear();
    reportWritten_ = false;
    report_ = RunReport{};
    sourceGenerators_.reset();
    targetForcedWrites_.reset();
    converting_ = false;
    countedBefore_ = false;
    run_ = std::make_unique<RunContext>(checked_);
    run_->listsRefusedRows = kind_ == RunKind::Trial;
    recorder_.AttachTo(&run_->report);
    run_->report.start = RunReport::Clock::now();
    try {
        ThrowIfInterrupted();
        Connect();
    } catch (...) {
        recorder_.AttachTo(nullptr);
        run_.reset();
        claim_.reset();
        if (InterruptSignal() != 0)  // nothing was opened
            throw Error(FailureText(std::current_exception()) + "\r" + SourceStateText(true));
        RethrowAsError(std::current_exception());
    }

    std::exception_ptr failure = FinishTarget(EndRun(Convert()));

    report_.succeeded = !failure;
    if (failure && report_.error.empty()) {
        report_.error = FailureText(failure);
        if (!report_.error.empty() && report_.errorStep.empty()) report_.errorStep = ToCp1251("Завершение");
    }
    // A stopped run's last line, and a failed one's when the generators are not all back, says what
    // became of the old database.
    if (failure && (InterruptSignal() != 0 || !report_.sourceAsFound)) {
        const std::string text = FailureText(failure) + "\r" + SourceStateText(report_.sourceAsFound);
        report_.error = text;
        failure = std::make_exception_ptr(Error(text));
    }
    KeepReport();
    claim_.reset();
    if (failure) RethrowAsError(failure);
}

RunReport::Database ConversionRun::DatabaseFacts(const std::filesystem::path& file, const Connection& db) const {
    std::string profile = ToCp1251(db.Profile().Name());
    if (db.Params().engine) profile += ToCp1251(" (задано ") + settings_.engineFrom + ")";
    return {file.string(), OpenedAs(DatabasePath(settings_, file)), db.ServerVersion(), profile};
}

void ConversionRun::Connect() {
    UseClientLibrary(settings_.clientLibrary);
    EngineFromSettings(settings_);  // an unknown kind is refused before any file is looked at
    sourceFile_ = FindDatabaseFile(settings_.workingFolder / "1", "Qx.gdb");
    targetFile_ = FindDatabaseFile(settings_.workingFolder / "2", "QX.GDB");
    // One file under both names (a link, a copy of a shortcut): checked before the engine sees it,
    // since the second attachment would look like another program.
    std::error_code ec;
    if (std::filesystem::equivalent(sourceFile_, targetFile_, ec))
        throw Error(ToCp1251("Папки «1» и «2» ведут к одному и тому же файлу ") + PathText(targetFile_) +
                    ToCp1251(".\rПоложите в папку «1» базу данных Tarvik 1.9, а в папку «2» — свежую базу данных "
                             "Tarvik 2.0."));
    claim_ = std::make_unique<FolderClaim>(targetFile_);
    files_.emplace(settings_, sourceFile_, targetFile_);
    OpenRunDatabases(*run_, settings_, sourceFile_, targetFile_);
    run_->report.source = DatabaseFacts(sourceFile_, run_->db1);
    run_->report.target = DatabaseFacts(targetFile_, run_->db2);
    const ClientLibraryInfo client = LoadedClientLibrary();
    run_->report.clientLibrary = client.file;
    run_->report.clientVersion = client.version;
}

std::exception_ptr ConversionRun::Convert() {
    std::string phaseName;  // the phase under way, for the failure's place
    bool rowsRefused = false;
    auto failedStep = [&] {
        const std::string& step = run_->report.currentStep;
        return phaseName.empty() || phaseName == step ? step : phaseName + ", " + step;
    };
    try {
        CheckAndMark();
        converting_ = true;
        CountTargetTables(*run_, CountMoment::Before);
        countedBefore_ = true;
        run_->progress.Start(CountSourceRows(*run_, phases_));
        try {
            RunPhases(phaseName);
        } catch (const Error& e) {
            throw files_->Told(e, failedStep(), ReportPath());
        }
        rowsRefused = run_->report.refused.total > 0;
        if (rowsRefused) throw Error(RefusedRowsText(run_->report.refused, ReportPath()));
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        run_->report.error = FailureText(failure);
        if (!rowsRefused) run_->report.errorStep = failedStep();
        return failure;
    }
    return nullptr;
}

void ConversionRun::CheckAndMark() {
    const std::string step = ToCp1251("Проверка баз данных");
    run_->report.currentStep = step;
    // A database that cannot be read or written as the product's gets the program's own message.
    try {
        CheckTargetIsFree(*run_);
        CheckSourceEdition(*run_);
        CheckTargetEdition(*run_, PathText(targetFile_));
        CheckTargetIsOneFile(*run_, targetFile_);
        // Before anything changes: what the clean-up draws is put back at the end.
        sourceGenerators_ = SourceGenerators::Read(SourceConnection(settings_, sourceFile_));
    } catch (const Error& e) {
        throw files_->AtCheck(e, step, ReportPath());
    }
    SwitchTargetToWorkingCopy();
    CheckSchemaRights(*run_);
    try {
        CheckGeneratorRights(*run_, SourceCleanupGenerators(), sourceFile_, TargetGeneratorsDrawn(), targetFile_);
    } catch (const Error& e) {
        if (CauseOf(e) == FailureCause::Privilege) throw;  // told in full already
        throw files_->AtCheck(e, step, ReportPath());
    }
    try {
        WriteUnderConversionMarks(*run_);
    } catch (const Error& e) {
        throw files_->AtCheck(e, step, ReportPath());
    }
}

void ConversionRun::RunPhases(std::string& phaseName) {
    for (size_t i = 0; i < phases_.size(); ++i) {
        ThrowIfInterrupted();
        const std::string name = PhaseName(phases_[i], i);
        phaseName = name;
        run_->report.currentStep = name;
        run_->progress.BeginPhase(i);
        const auto started = std::chrono::steady_clock::now();
        try {
            phases_[i].action(*run_);
        } catch (...) {
            run_->report.phases.push_back({name, SecondsSince(started)});
            throw;
        }
        run_->report.phases.push_back({name, SecondsSince(started)});
        run_->progress.EndPhase(i);
        phaseName.clear();
    }
    run_->progress.Finish();
}

void ConversionRun::SwitchTargetToWorkingCopy() {
    RunContext& run = *run_;
    const bool targetForcedWrites = run.db2.ForcedWrites();
    // Nothing has been written to the target; with our attachment gone and the gate having seen no
    // other, the file is at rest and a plain copy of it is a consistent database.
    run.tr2.Rollback();
    run.db2.Close();

    WorkingCopy copy(targetFile_);
    std::error_code ec;
    const std::uintmax_t sourceSize = std::filesystem::file_size(sourceFile_, ec);
    copy.CheckRoom(ec ? 0 : sourceSize);  // the converted data is about the old database's size
    copy.Make();
    workingCopy_ = std::move(copy);
    files_->SetWorkingCopy(workingCopy_->Copy());

    // The copy is scratch until it is put in place: written without waiting for the disk, like a
    // restore, and made durable before it takes the target's name. Only the database's owner or SYSDBA
    // may switch that; anyone else converts with the target's own mode.
    const OpenedDatabase opened = Opened(settings_, workingCopy_->Copy(), 2);
    ConnectionParams params = TargetConnection(settings_, workingCopy_->Copy());
    params.forced_writes = false;
    run.db2.SetParams(std::move(params));
    try {
        OpenDatabase(run.db2, opened);
        targetForcedWrites_ = targetForcedWrites;
    } catch (const Error& e) {
        if (!e.HasEngineCode(engine::adm_task_denied)) throw;
        run.db2.SetParams(TargetConnection(settings_, workingCopy_->Copy()));
        OpenDatabase(run.db2, opened);
        if (targetForcedWrites)
            run.reporter.Warning(ToCp1251("Рабочая копия новой базы писалась с ожиданием диска, как сама база: "
                                          "выключить это может только владелец базы данных или SYSDBA, а не "
                                          "пользователь ") +
                                 settings_.user_name + ToCp1251(". Поэтому конвертация шла медленнее."));
    }
    run.tr2.Start();
}

std::exception_ptr ConversionRun::EndRun(std::exception_ptr failure) {
    RunContext& run = *run_;
    std::exception_ptr endFailure;
    // The source is never committed, and the target's work since its last commit is a broken part;
    // closing rolls back whatever a failed rollback left.
    RollBack(run.tr1, endFailure);
    RollBack(run.tr2, endFailure);
    CountTargetTablesAfter(run, countedBefore_, IsEnvironmentFailure(failure));
    // The rollback keeps what the generators gave; with the old database still ours, they go back.
    if (sourceGenerators_) PutBackSourceGenerators(*sourceGenerators_, run, settings_, sourceFile_);
    Guarded(endFailure, [&] { run.db1.Close(); });
    Guarded(endFailure, [&] { run.db2.Close(); });
    Guarded(endFailure, [&] { run.columns.Clear(); });
    Guarded(endFailure, [&] { reporter_.Beep(); });
    report_ = std::move(run.report);
    recorder_.AttachTo(&report_);
    run_.reset();
    if (failure || !endFailure) return failure;
    try {
        std::rethrow_exception(endFailure);
    } catch (const Error& e) {
        return std::make_exception_ptr(files_->Told(e, ToCp1251("Завершение"), ReportPath()));
    } catch (...) {
    }
    return endFailure;
}

std::exception_ptr ConversionRun::FinishTarget(std::exception_ptr failure) {
    report_.trial = kind_ == RunKind::Trial;
    if (!workingCopy_) return failure;
    if (!failure && kind_ == RunKind::Conversion) {
        try {
            PutWorkingCopyInPlace();
        } catch (...) {
            failure = std::current_exception();
            report_.errorStep = ToCp1251("Замена новой базы рабочей копией");
        }
    }
    if (failure || kind_ == RunKind::Trial) {
        workingCopy_->Discard();  // keeps a converted database that could not take the target's name
        if (workingCopy_->KeptConverted().empty())
            report_.targetUntouched = true;
        else
            report_.keptConverted = workingCopy_->KeptConverted().string();
    }
    workingCopy_.reset();
    files_->SetWorkingCopy({});
    return failure;
}

void ConversionRun::PutWorkingCopyInPlace() {
    if (targetForcedWrites_) {
        // The target's own write mode comes back; attaching with it flushes the header.
        ConnectionParams params = TargetConnection(settings_, workingCopy_->Copy());
        params.forced_writes = *targetForcedWrites_;
        Connection db(std::move(params));
        db.Open();
        db.Close();
    }
    workingCopy_->PutInPlace(TargetSwapChecks(settings_, *workingCopy_));
}

ReportKind ConversionRun::Kind() const {
    if (kind_ == RunKind::Trial) return ReportKind::Trial;
    return converting_ ? ReportKind::Conversion : ReportKind::Refused;
}

std::filesystem::path ConversionRun::ReportPath() const { return ReportFileFor(targetFile_.parent_path(), Kind()); }

void ConversionRun::KeepReport() {
    report_.end = RunReport::Clock::now();
    hasReport_ = true;
    reportFile_ = ReportPath();
    const std::string problem = WriteReportFile(reportFile_, Kind(), report_);
    reportWritten_ = problem.empty();
    if (!problem.empty()) {
        report_.warnings.push_back(problem);
        reporter_.Warning(problem);
    }
}

}  // namespace qx
