#include "shell/core/ConversionRun.h"

#include <chrono>
#include <exception>
#include <string>

#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "db/Error.h"
#include "db/Interrupt.h"
#include "plan/EditionGate.h"
#include "plan/TargetTables.h"
#include "plan/UnderConversionMarks.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/OpenFailure.h"

namespace qx {

namespace {

ConnectionParams DatabaseParams(const RunSettings& settings, const std::filesystem::path& file,
                                const std::string& lc_ctype, int dialect) {
    ConnectionParams params;
    params.path = DatabasePath(settings, file);
    params.user_name = settings.user_name;
    params.password = settings.password;
    params.lc_ctype = lc_ctype;
    params.dialect = dialect;
    return params;
}

OpenedDatabase Opened(const RunSettings& settings, const std::filesystem::path& file, int edition) {
    return {file, edition, settings.server, settings.user_name};
}

// Opens a connection; a refusal becomes the program's own message where it has one.
void OpenDatabase(Connection& db, const OpenedDatabase& opened) {
    try {
        db.Open();
    } catch (const Error& e) {
        throw OpenFailure(e, opened);
    }
}

// Runs one end action; the first failure is kept and the rest still run.
template <typename Action>
void Guarded(std::exception_ptr& firstFailure, Action action) {
    try {
        action();
    } catch (...) {
        if (!firstFailure)
            firstFailure = std::current_exception();
    }
}

// What leaves the run is always Error, so the window and the console show its text.
[[noreturn]] void RethrowAsError(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(e.what());
    } catch (...) {
        throw Error(ToCp1251("Неизвестная ошибка"));
    }
}

// Every report of the run is a safe point to stop at: the copies report each row, the clean-up
// each statement group. A stop asked for by a signal leaves the run there as a failure.
class InterruptibleReporter : public ForwardingReporter {
public:
    using ForwardingReporter::ForwardingReporter;
    void ShowProgress(const std::string& t) override {
        ThrowIfInterrupted();
        ForwardingReporter::ShowProgress(t);
    }
    void SetStepLabel(const std::string& t) override {
        ThrowIfInterrupted();
        ForwardingReporter::SetStepLabel(t);
    }
    void SetCounter(const std::string& t) override {
        ThrowIfInterrupted();
        ForwardingReporter::SetCounter(t);
    }
    void ProcessMessages() override {
        ForwardingReporter::ProcessMessages();
        ThrowIfInterrupted();
    }
};

std::string PhaseName(const Phase& phase, size_t index) {
    if (!phase.name.empty()) return phase.name;
    return ToCp1251("Этап ") + std::to_string(index + 1);
}

// The text of a failure, for the report.
std::string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ConversionRun::ConversionRun(RunReporter& reporter, RunSettings settings, std::vector<Phase> phases)
    : reporter_(reporter),
      checkedReporter_(std::make_unique<InterruptibleReporter>(recorder_)),
      settings_(std::move(settings)),
      phases_(std::move(phases)),
      recorder_(reporter) {}

ConversionRun::~ConversionRun() = default;

void ConversionRun::Execute() {
    hasReport_ = false;
    report_ = RunReport{};
    run_ = std::make_unique<RunContext>(*checkedReporter_);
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
        run_->report.currentStep = ToCp1251("Проверка баз данных");
        CheckTargetIsFree(*run_);
        // A database that cannot be read or written as the product's gets the program's own message.
        try {
            CheckSourceEdition(*run_);
            CheckTargetEdition(*run_, PathText(targetFile_));
        } catch (const Error& e) {
            throw Explained(e, targetFile_);
        }
        SwitchTargetToWorkingCopy();
        try {
            WriteUnderConversionMarks(*run_);
        } catch (const Error& e) {
            throw Explained(e, targetFile_);
        }
        CountRows(true);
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
    if (!failure)
        failure = endFailure;
    if (!failure && workingCopy_) {
        try {
            PutWorkingCopyInPlace();
        } catch (...) {
            failure = std::current_exception();
            report_.errorStep = ToCp1251("Замена новой базы рабочей копией");
        }
    }
    if (failure && workingCopy_) {
        workingCopy_->Discard();
        report_.targetUntouched = true;
    }
    workingCopy_.reset();

    report_.succeeded = !failure;
    if (failure && report_.error.empty()) {
        report_.error = FailureText(failure);
        if (!report_.error.empty() && report_.errorStep.empty())
            report_.errorStep = ToCp1251("Завершение");
    }
    WriteReportFile();
    if (failure)
        RethrowAsError(failure);
}

void ConversionRun::CountRows(bool atStart) {
    RunContext& run = *run_;
    const auto started = std::chrono::steady_clock::now();
    Statement& target = run.sqlTempQX2;
    for (const std::string& table : TargetTablesWritten()) {
        target.Run("select count(*) from " + table);
        (atStart ? run.report.targetTables[table].before : run.report.targetTables[table].after) =
            target.Column(0).AsInt64();
    }
    target.Close();
    if (atStart) {
        // One count per source table, for the progress weights.
        const auto sourceStarted = std::chrono::steady_clock::now();
        std::vector<int64_t> rowsPerPhase(phases_.size(), 0);
        for (size_t i = 0; i < phases_.size(); ++i) {
            for (const std::string& table : phases_[i].sourceTables) {
                run.sqlTempQX1.Run("select count(*) from " + table);
                const int64_t rows = run.sqlTempQX1.Column(0).AsInt64();
                run.report.sourceRows[table] = rows;
                rowsPerPhase[i] += rows;
            }
        }
        run.sqlTempQX1.Close();
        run.progress.Start(rowsPerPhase);
        run.report.progressCountingSeconds += SecondsSince(sourceStarted);
    }
    run.report.countingSeconds += SecondsSince(started);
}

void ConversionRun::WriteReportFile() {
    report_.end = RunReport::Clock::now();
    hasReport_ = true;
    const std::filesystem::path file =
        std::filesystem::path(report_.target.path).parent_path() / "conversion-report.txt";
    const std::string problem = WriteReport(file, report_);
    if (!problem.empty()) {
        report_.warnings.push_back(problem);
        reporter_.Warning(problem);
    }
}

void ConversionRun::Connect() {
    RunContext& run = *run_;
    sourceFile_ = FindDatabaseFile(settings_.workingFolder / "1", "Qx.gdb");
    targetFile_ = FindDatabaseFile(settings_.workingFolder / "2", "QX.GDB");
    // One file under both names (a link, a copy of a shortcut): checked before the engine sees it,
    // since the second attachment would look like another program.
    std::error_code ec;
    if (std::filesystem::equivalent(sourceFile_, targetFile_, ec))
        throw Error(ToCp1251("Папки «1» и «2» ведут к одному и тому же файлу ") + PathText(targetFile_) +
                    ToCp1251(".\rПоложите в папку «1» базу данных Tarvik 1.9, а в папку «2» — свежую базу данных "
                             "Tarvik 2.0."));
    try {
        run.db1.SetParams(DatabaseParams(settings_, sourceFile_, "WIN1251", 1));
        OpenDatabase(run.db1, Opened(settings_, sourceFile_, 1));
        run.tr1.Start();
        run.db2.SetParams(DatabaseParams(settings_, targetFile_, "", 3));
        OpenDatabase(run.db2, Opened(settings_, targetFile_, 2));
        run.tr2.Start();
        run.report.source = {sourceFile_.string(), OpenedAs(DatabasePath(settings_, sourceFile_))};
        run.report.target = {targetFile_.string(), OpenedAs(DatabasePath(settings_, targetFile_))};
    } catch (...) {
        // Undo what started; nothing has been written yet, so a rollback loses nothing.
        std::exception_ptr ignored;
        if (run.tr2.IsActive())
            Guarded(ignored, [&] { run.tr2.Rollback(); });
        if (run.tr1.IsActive())
            Guarded(ignored, [&] { run.tr1.Rollback(); });
        if (run.db2.IsOpen())
            Guarded(ignored, [&] { run.db2.Close(); });
        if (run.db1.IsOpen())
            Guarded(ignored, [&] { run.db1.Close(); });
        throw;
    }
}

Error ConversionRun::Explained(const Error& failure, const std::filesystem::path& targetShown) const {
    // The connection string the error carries is the one the run opened the database by.
    const std::string& database = failure.Database();
    if (database.empty())
        return failure;
    if (database == DatabasePath(settings_, sourceFile_))
        return OpenFailure(failure, Opened(settings_, sourceFile_, 1));
    if (database == DatabasePath(settings_, targetFile_) ||
        (workingCopy_ && database == DatabasePath(settings_, workingCopy_->Copy())))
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
    ConnectionParams params = DatabaseParams(settings_, workingCopy_->Copy(), "", 3);
    params.forced_writes = false;
    run.db2.SetParams(std::move(params));
    OpenDatabase(run.db2, Opened(settings_, workingCopy_->Copy(), 2));
    run.tr2.Start();
}

void ConversionRun::PutWorkingCopyInPlace() {
    {
        // The target's own write mode comes back; attaching with it flushes the header.
        ConnectionParams params = DatabaseParams(settings_, workingCopy_->Copy(), "", 3);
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
    // Closing a connection commits its active transaction: the source must never be committed, and
    // the target's work since its last commit is a broken part. When the retaining rollback fails the
    // transaction is ended outright; a connection whose transaction still could not be ended stays
    // attached rather than commit.
    auto rollBack = [&](Transaction& tr) {
        bool safeToClose = true;
        Guarded(firstFailure, [&] {
            if (!tr.IsActive())
                return;
            try {
                tr.RollbackRetaining();
            } catch (...) {
                std::exception_ptr ignored;
                Guarded(ignored, [&] { tr.Rollback(); });
                safeToClose = !tr.IsActive();
                throw;
            }
        });
        return safeToClose;
    };
    const bool sourceSafeToClose = rollBack(run.tr1);
    const bool targetSafeToClose = rollBack(run.tr2);
    // The report's counts are what the target really holds now; a failure here only costs the counts.
    if (run.tr2.IsActive()) {
        try {
            CountRows(false);
        } catch (const std::exception& e) {
            recorder_.Warning(ToCp1251("Не удалось посчитать строки таблиц новой базы для отчёта.\r") + e.what());
        }
    }
    Guarded(firstFailure, [&] {
        if (sourceSafeToClose)
            run.db1.Close();
    });
    Guarded(firstFailure, [&] {
        if (targetSafeToClose)
            run.db2.Close();
    });
    Guarded(firstFailure, [&] { run.columns.Clear(); });
    Guarded(firstFailure, [&] { reporter_.Beep(); });
    report_ = std::move(run.report);
    recorder_.AttachTo(&report_);
    if (sourceSafeToClose && targetSafeToClose)
        run_.reset();
    else
        (void)run_.release();  // left attached on purpose: destroying it would close and so commit
    return firstFailure;
}

}  // namespace qx
