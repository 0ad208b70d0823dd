#include "shell/core/ConversionRun.h"

#include <chrono>
#include <string>

#include "db/ClientLibrary.h"
#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "run/Interrupt.h"
#include "plan/EditionGate.h"
#include "plan/UnderConversionMarks.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/OneFileTarget.h"
#include "shell/core/OpenFailure.h"
#include "shell/core/RunDatabases.h"
#include "shell/core/RunFailure.h"
#include "shell/core/SourceRowCounts.h"
#include "shell/core/TargetRowCounts.h"

namespace qx {

namespace {

std::string PhaseName(const Phase& phase, size_t index) {
    if (!phase.name.empty()) return phase.name;
    return ToCp1251("Этап ") + std::to_string(index + 1);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    run_ = std::make_unique<RunContext>(checked_);
    recorder_.AttachTo(&run_->report);
    run_->report.start = RunReport::Clock::now();
    try {
        ThrowIfInterrupted();
        Connect();
    } catch (...) {
        recorder_.AttachTo(nullptr);
        run_.reset();
        RethrowAsError(std::current_exception());
    }

    std::exception_ptr failure;
    std::string phaseName;  // the phase under way, for the report's failure place
    try {
        CheckAndMark();
        CountTargetTables(*run_, CountMoment::Before);
        run_->progress.Start(CountSourceRows(*run_, phases_));
        RunPhases(phaseName);
    } catch (const Error& e) {
        failure = std::current_exception();
        // A failed write is the program's message for its file: a full disk is the usual cause.
        if (e.HasEngineCode(engine::io_write_err))
            failure = std::make_exception_ptr(Explained(e, workingCopy_ ? workingCopy_->Copy() : targetFile_));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        run_->report.error = FailureText(failure);
        const std::string& step = run_->report.currentStep;
        run_->report.errorStep = phaseName.empty() || phaseName == step ? step : phaseName + ", " + step;
    }

    std::exception_ptr endFailure = EndRun();
    if (!failure) failure = endFailure;
    report_.trial = kind_ == RunKind::Trial;
    if (!failure && workingCopy_ && kind_ == RunKind::Conversion) {
        try {
            PutWorkingCopyInPlace();
        } catch (...) {
            failure = std::current_exception();
            report_.errorStep = ToCp1251("Замена новой базы рабочей копией");
        }
    }
    if (workingCopy_ && (failure || kind_ == RunKind::Trial)) {
        workingCopy_->Discard();  // keeps a converted database that could not take the target's name
        if (workingCopy_->KeptConverted().empty())
            report_.targetUntouched = true;
        else
            report_.keptConverted = workingCopy_->KeptConverted().string();
    }
    workingCopy_.reset();

    report_.succeeded = !failure;
    if (failure && report_.error.empty()) {
        report_.error = FailureText(failure);
        if (!report_.error.empty() && report_.errorStep.empty()) report_.errorStep = ToCp1251("Завершение");
    }
    WriteReportFile();
    if (failure) RethrowAsError(failure);
}

RunReport::Database ConversionRun::DatabaseFacts(const std::filesystem::path& file, const Connection& db) const {
    std::string profile = ToCp1251(db.Profile().Name());
    if (db.Params().engine) profile += ToCp1251(" (задано QX_ENGINE или --engine)");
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
    OpenRunDatabases(*run_, settings_, sourceFile_, targetFile_);
    run_->report.source = DatabaseFacts(sourceFile_, run_->db1);
    run_->report.target = DatabaseFacts(targetFile_, run_->db2);
    const ClientLibraryInfo client = LoadedClientLibrary();
    run_->report.clientLibrary = client.file;
    run_->report.clientVersion = client.version;
}

void ConversionRun::CheckAndMark() {
    run_->report.currentStep = ToCp1251("Проверка баз данных");
    CheckTargetIsFree(*run_);
    // A database that cannot be read or written as the product's gets the program's own message.
    try {
        CheckSourceEdition(*run_);
        CheckTargetEdition(*run_, PathText(targetFile_));
        CheckTargetIsOneFile(*run_, targetFile_);
    } catch (const Error& e) {
        throw Explained(e, targetFile_);
    }
    SwitchTargetToWorkingCopy();
    try {
        WriteUnderConversionMarks(*run_);
    } catch (const Error& e) {
        throw Explained(e, targetFile_);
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

Error ConversionRun::Explained(const Error& failure, const std::filesystem::path& targetShown) const {
    // The connection string the error carries is the one the run opened the database by.
    const std::string& database = failure.Database();
    if (database.empty()) return failure;
    auto openedBy = [&](const std::filesystem::path& file) {
        return database == TargetConnection(settings_, file).ConnectionString();
    };
    if (openedBy(sourceFile_)) return OpenFailure(failure, Opened(settings_, sourceFile_, 1));
    if (openedBy(targetFile_) || (workingCopy_ && openedBy(workingCopy_->Copy())))
        return OpenFailure(failure, Opened(settings_, targetShown, 2));
    return failure;
}

void ConversionRun::SwitchTargetToWorkingCopy() {
    RunContext& run = *run_;
    targetForcedWrites_ = run.db2.ForcedWrites();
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

    // The copy is scratch until it is put in place: written without waiting for the disk, like a
    // restore, and made durable before it takes the target's name.
    ConnectionParams params = TargetConnection(settings_, workingCopy_->Copy());
    params.forced_writes = false;
    run.db2.SetParams(std::move(params));
    OpenDatabase(run.db2, Opened(settings_, workingCopy_->Copy(), 2));
    run.tr2.Start();
}

void ConversionRun::PutWorkingCopyInPlace() {
    {
        // The target's own write mode comes back; attaching with it flushes the header.
        ConnectionParams params = TargetConnection(settings_, workingCopy_->Copy());
        params.forced_writes = targetForcedWrites_;
        Connection db(std::move(params));
        db.Open();
        db.Close();
    }
    workingCopy_->PutInPlace();
}

std::exception_ptr ConversionRun::EndRun() {
    RunContext& run = *run_;
    std::exception_ptr firstFailure;
    // The source is never committed, and the target's work since its last commit is a broken part;
    // closing rolls back whatever a failed rollback left.
    RollBack(run.tr1, firstFailure);
    RollBack(run.tr2, firstFailure);
    // The report's counts are what the target really holds now; they warn of their own failures.
    if (run.tr2.IsActive()) {
        std::exception_ptr ignored;
        Guarded(ignored, [&] { CountTargetTables(run, CountMoment::After); });
    }
    Guarded(firstFailure, [&] { run.db1.Close(); });
    Guarded(firstFailure, [&] { run.db2.Close(); });
    Guarded(firstFailure, [&] { run.columns.Clear(); });
    Guarded(firstFailure, [&] { reporter_.Beep(); });
    report_ = std::move(run.report);
    recorder_.AttachTo(&report_);
    run_.reset();
    return firstFailure;
}

void ConversionRun::WriteReportFile() {
    report_.end = RunReport::Clock::now();
    hasReport_ = true;
    reportFile_ = targetFile_.parent_path() / "conversion-report.txt";
    const std::string problem = WriteReport(reportFile_, report_);
    reportWritten_ = problem.empty();
    if (!problem.empty()) {
        report_.warnings.push_back(problem);
        reporter_.Warning(problem);
    }
}

}  // namespace qx
