#include "shell/core/ConversionRun.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "db/ClientLibrary.h"
#include "db/Encoding.h"
#include "db/FailureCause.h"
#include "run/Interrupt.h"
#include "plan/EditionGate.h"
#include "plan/UnderConversionMarks.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/EnvironmentFailure.h"
#include "shell/core/OneFileTarget.h"
#include "shell/core/OpenFailure.h"
#include "shell/core/ReportFiles.h"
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
    sourceGenerators_.reset();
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
        RethrowAsError(std::current_exception());
    }

    std::exception_ptr failure;
    std::string phaseName;  // the phase under way, for the report's failure place
    bool rowsRefused = false;
    try {
        CheckAndMark();
        converting_ = true;
        CountTargetTables(*run_, CountMoment::Before);
        countedBefore_ = true;
        run_->progress.Start(CountSourceRows(*run_, phases_));
        try {
            RunPhases(phaseName);
        } catch (const Error& e) {
            throw ExplainedEnvironment(e);
        }
        rowsRefused = run_->report.refused.total > 0;
        if (rowsRefused) throw RefusedRowsFailure();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        run_->report.error = FailureText(failure);
        const std::string& step = run_->report.currentStep;
        if (!rowsRefused)
            run_->report.errorStep = phaseName.empty() || phaseName == step ? step : phaseName + ", " + step;
    }

    std::exception_ptr endFailure = EndRun(failure);
    if (!failure && endFailure) {
        try {
            std::rethrow_exception(endFailure);
        } catch (const Error& e) {
            endFailure = std::make_exception_ptr(ExplainedEnvironment(e));
        } catch (...) {
        }
        failure = endFailure;
    }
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
    // A failure's text may say the old database is as it was: not when its generators could not be put back.
    if (failure && !report_.sourceAsFound) {
        const std::string text = FailureText(failure) +
                                 ToCp1251("\rГенераторы базы данных Tarvik 1 вернуть не удалось: подробности в "
                                          "предупреждениях отчёта.");
        report_.error = text;
        failure = std::make_exception_ptr(Error(text));
    }
    WriteReportFile();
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
        // Before anything changes: what the clean-up draws from or sets is put back at the end.
        sourceGenerators_ = SourceGenerators::Read(SourceConnection(settings_, sourceFile_));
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

ConversionRun::FailedFile ConversionRun::FileOf(const Error& failure) const {
    // The connection string the error carries is the one the run opened the database by.
    const std::string& database = failure.Database();
    if (database.empty()) return FailedFile::None;
    auto openedBy = [&](const std::filesystem::path& file) {
        return database == TargetConnection(settings_, file).ConnectionString();
    };
    if (openedBy(sourceFile_)) return FailedFile::Source;
    if (workingCopy_ && openedBy(workingCopy_->Copy())) return FailedFile::WorkingCopy;
    if (openedBy(targetFile_)) return FailedFile::Target;
    return FailedFile::None;
}

Error ConversionRun::ExplainedEnvironment(const Error& failure) const {
    if (CauseOf(failure) != FailureCause::Environment) return failure;
    switch (FileOf(failure)) {
        case FailedFile::None: break;
        case FailedFile::Source: return EnvironmentFailure(failure, Opened(settings_, sourceFile_, 1));
        case FailedFile::Target: return EnvironmentFailure(failure, Opened(settings_, targetFile_, 2));
        case FailedFile::WorkingCopy:
            return EnvironmentFailure(failure, Opened(settings_, workingCopy_->Copy(), 2), targetFile_);
    }
    return failure;
}

Error ConversionRun::RefusedRowsFailure() const {
    // A few on the console or in the window; the report's file names the rest.
    constexpr size_t kShown = 10;
    const RunReport::RefusedRows& refused = run_->report.refused;
    std::string text = ToCp1251(fmt::format(
        "Пробный запуск: конвертация не пройдёт. Строк старой базы, которые новая база не примет: {}.", refused.total));
    const size_t shown = std::min(kShown, refused.listed.size());
    for (size_t i = 0; i < shown; ++i) {
        const RunReport::RefusedRow& row = refused.listed[i];
        text += "\r  " + row.where;
        if (!row.follows.empty())
            text += ToCp1251(" — не записана: не принята строка, к которой она относится (") + row.follows + ")";
    }
    if (static_cast<int64_t>(shown) < refused.total) text += "\r  ...";
    const std::string report = PathText(ReportFileFor(targetFile_.parent_path(), ReportKind::Trial));
    if (static_cast<int64_t>(refused.listed.size()) < refused.total)
        text += ToCp1251(fmt::format("\rПервые {} из них перечислены в отчёте ", refused.listed.size())) + report +
                ToCp1251(", остальные там посчитаны по таблицам.");
    else
        text += ToCp1251("\rВсе они перечислены в отчёте ") + report + ".";
    text += ToCp1251(" Исправьте эти записи в базе данных Tarvik 1 и повторите пробный запуск.");
    return Error(text);
}

Error ConversionRun::Explained(const Error& failure, const std::filesystem::path& targetShown) const {
    switch (FileOf(failure)) {
        case FailedFile::None: break;
        case FailedFile::Source: return OpenFailure(failure, Opened(settings_, sourceFile_, 1));
        case FailedFile::Target:
        case FailedFile::WorkingCopy: return OpenFailure(failure, Opened(settings_, targetShown, 2));
    }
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

std::exception_ptr ConversionRun::EndRun(const std::exception_ptr& failure) {
    RunContext& run = *run_;
    std::exception_ptr firstFailure;
    // The source is never committed, and the target's work since its last commit is a broken part;
    // closing rolls back whatever a failed rollback left.
    RollBack(run.tr1, firstFailure);
    RollBack(run.tr2, firstFailure);
    CountTargetTablesAfter(failure);
    // The rollback keeps what the generators gave; with the old database still ours, they go back.
    PutBackSourceGenerators();
    Guarded(firstFailure, [&] { run.db1.Close(); });
    Guarded(firstFailure, [&] { run.db2.Close(); });
    Guarded(firstFailure, [&] { run.columns.Clear(); });
    Guarded(firstFailure, [&] { reporter_.Beep(); });
    report_ = std::move(run.report);
    recorder_.AttachTo(&report_);
    run_.reset();
    return firstFailure;
}

void ConversionRun::CountTargetTablesAfter(const std::exception_ptr& failure) {
    RunContext& run = *run_;
    bool environment = false;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const Error& e) {
        environment = CauseOf(e) == FailureCause::Environment;
    } catch (...) {
    }
    // The report's counts are what the target really holds now; they warn of their own failures.
    if (!countedBefore_)
        run.report.countsNotTaken = ToCp1251("Строки таблиц новой базы не считались: конвертация остановилась до "
                                             "копирования.");
    else if (!run.tr2.IsActive())
        run.report.countsNotTaken = ToCp1251("Строки таблиц новой базы после ошибки не посчитаны: работа с новой "
                                             "базой прервалась. Там, где число не известно, стоит «?».");
    else if (environment)
        run.report.countsNotTaken = ToCp1251("Строки таблиц новой базы после ошибки не посчитаны: ошибка случилась "
                                             "вне данных (диск, связь, блокировка, сервер). Там, где число не "
                                             "известно, стоит «?».");
    else {
        std::exception_ptr ignored;
        Guarded(ignored, [&] { CountTargetTables(run, CountMoment::After); });
    }
}

void ConversionRun::PutBackSourceGenerators() {
    if (!sourceGenerators_) return;
    RunContext& run = *run_;
    try {
        // Our own attachments: the run's, while it lasts, and the one that puts the values back.
        sourceGenerators_->PutBack(SourceConnection(settings_, sourceFile_), run.db1.IsOpen() ? 2 : 1);
    } catch (const Error& e) {
        run.report.sourceAsFound = false;
        std::string values;
        for (const auto& [name, value] : sourceGenerators_->Values())
            values += (values.empty() ? "" : ", ") + name + " = " + std::to_string(value);
        run.reporter.Warning(
            ToCp1251("Генераторы базы данных Tarvik 1 (файл ") + PathText(sourceFile_) +
            ToCp1251(") не возвращены к значениям, которые были до запуска. Строки старой базы не изменены, но "
                     "значения генераторов могли измениться. Чтобы вернуть их, задайте им (SET GENERATOR) значения: ") +
            values + ".\r" + e.what());
    }
}

void ConversionRun::WriteReportFile() {
    report_.end = RunReport::Clock::now();
    hasReport_ = true;
    const ReportKind kind = kind_ == RunKind::Trial ? ReportKind::Trial
                            : converting_           ? ReportKind::Conversion
                                                    : ReportKind::Refused;
    reportFile_ = ReportFileFor(targetFile_.parent_path(), kind);
    std::string problem = kind == ReportKind::Conversion ? KeepEarlierReport(reportFile_) : std::string();
    if (problem.empty()) problem = WriteReport(reportFile_, report_);
    reportWritten_ = problem.empty();
    if (!problem.empty()) {
        report_.warnings.push_back(problem);
        reporter_.Warning(problem);
    }
}

}  // namespace qx
