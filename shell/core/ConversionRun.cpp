#include "shell/core/ConversionRun.h"

#include <chrono>
#include <exception>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/MigrationPlan.h"
#include "plan/RunTables.h"
#include "shell/core/DatabaseFile.h"
#include "source_prep/SourceCleanup.h"

namespace qx {

namespace {

ConnectionParams DatabaseParams(const RunSettings& settings, const std::filesystem::path& file,
                                const std::string& lc_ctype, int dialect) {
    ConnectionParams params;
    params.path = file.string();
    params.user_name = settings.user_name;
    params.password = settings.password;
    params.lc_ctype = lc_ctype;
    params.dialect = dialect;
    return params;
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

// The report's names of the phases of AllPhases, in order.
const char* const kPhaseNames[] = {
    "Чистка старой базы",
    "Пользователи и права",
    "Справочники",
    "Компании и дополнительные поля",
    "Контактные лица и события",
    "Сделки и их справочники",
    "Товары и продажи",
    "Этапы и шаблоны этапов",
    "Платежи, курсы и документы",
    "Материалы и рассылки",
    "Списки клиентов и связи",
    "Настройки, валюты и отметка о завершении",
};

std::string PhaseName(size_t index, size_t phaseCount) {
    if (phaseCount == std::size(kPhaseNames)) return ToCp1251(kPhaseNames[index]);
    return ToCp1251("Этап ") + std::to_string(index + 1);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ConversionRun::ConversionRun(RunReporter& reporter, RunSettings settings, std::vector<Phase> phases)
    : reporter_(reporter), settings_(std::move(settings)), phases_(std::move(phases)), recorder_(reporter) {}

ConversionRun::~ConversionRun() = default;

std::vector<Phase> ConversionRun::AllPhases() {
    return {SourceCleanup,
            UsersAndRights,
            Classifiers,
            CompaniesAndCustomFields,
            ContactsAndEvents,
            DealsAndReferences,
            ProductsAndSales,
            StagesAndTemplates,
            PaymentsRatesAndDocuments,
            MaterialsAndMailings,
            ClientListsAndLinks,
            SettingsCurrenciesAndFinalMark};
}

void ConversionRun::Execute() {
    hasReport_ = false;
    report_ = RunReport{};
    run_ = std::make_unique<RunContext>(recorder_);
    recorder_.AttachTo(&run_->report);
    run_->report.start = RunReport::Clock::now();
    try {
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
        CheckTargetIsFree();
        CheckSourceEdition();
        CheckTargetEdition();
        WriteUnderConversionMarks();
        CountRows(true);
        for (size_t i = 0; i < phases_.size(); ++i) {
            const std::string name = PhaseName(i, phases_.size());
            phaseName = name;
            run_->report.currentStep = name;
            run_->progress.BeginPhase(i);
            const auto started = std::chrono::steady_clock::now();
            try {
                phases_[i](*run_);
            } catch (...) {
                run_->report.phases.push_back({name, SecondsSince(started)});
                throw;
            }
            run_->report.phases.push_back({name, SecondsSince(started)});
            run_->progress.EndPhase(i);
            phaseName.clear();
        }
        run_->progress.Finish();
    } catch (...) {
        failure = std::current_exception();
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            run_->report.error = e.what();
        } catch (...) {
        }
        const std::string& step = run_->report.currentStep;
        run_->report.errorStep = phaseName.empty() || phaseName == step ? step : phaseName + ", " + step;
    }

    std::exception_ptr endFailure = EndRun();
    if (!failure)
        failure = endFailure;
    report_.succeeded = !failure;
    if (failure && report_.error.empty()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            report_.error = e.what();
            report_.errorStep = ToCp1251("Завершение");
        } catch (...) {
        }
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
        const auto& byPhase = SourceTablesByPhase();
        std::vector<int64_t> rowsPerPhase(phases_.size(), 0);
        if (phases_.size() == byPhase.size()) {
            for (size_t i = 0; i < byPhase.size(); ++i) {
                for (const std::string& table : byPhase[i]) {
                    run.sqlTempQX1.Run("select count(*) from " + table);
                    const int64_t rows = run.sqlTempQX1.Column(0).AsInt64();
                    run.report.sourceRows[table] = rows;
                    rowsPerPhase[i] += rows;
                }
            }
            run.sqlTempQX1.Close();
        }
        run.progress.Start(rowsPerPhase);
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
    try {
        const auto sourceFile = FindDatabaseFile(settings_.workingFolder / "1", "Qx.gdb");
        run.db1.SetParams(DatabaseParams(settings_, sourceFile, "WIN1251", 1));
        run.db1.Open();
        run.tr1.Start();
        const auto targetFile = FindDatabaseFile(settings_.workingFolder / "2", "QX.GDB");
        run.db2.SetParams(DatabaseParams(settings_, targetFile, "", 3));
        run.db2.Open();
        run.tr2.Start();
        run.report.source = {sourceFile.string(), OpenedAs(sourceFile.string())};
        run.report.target = {targetFile.string(), OpenedAs(targetFile.string())};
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

void ConversionRun::CheckTargetIsFree() {
    // Our own attachment is one of the names.
    if (run_->db2.AttachedUserNames().size() > 1)
        throw Error(ToCp1251("Обнаружены подключения к базе Tarvik 2.\r"
                             "Конвертация возможна только при полном отключении от базы данных."));
}

void ConversionRun::CheckSourceEdition() {
    Statement& st = run_->sql11;
    st.Run("select ver from ver");
    // An empty table reads like NULL: version 0.
    const int ver = st.Eof() ? 0 : st.Column(0).AsInteger();
    if (ver == -1)
        throw Error(ToCp1251("Предыдущая попытка конвертации не прошла успешно.\r"
                             "Использование базы данных для Tarvik 1 невозможно."));
    if (ver != 9)
        throw Error(ToCp1251("База данных для Tarvik 1 не той версии.\rОбнаружена версия 1.") + std::to_string(ver));
}

void ConversionRun::CheckTargetEdition() {
    Statement& st = run_->sql21;
    st.Run("select main_value from main where main_name = 'MinorVersion'");
    if (st.Eof())  // no mark at all reads like an empty one
        throw Error(ToCp1251("База данных для Tarvik 2 не той версии.\rОбнаружена версия 2.0"));
    const std::string minor = st.Column(0).AsText();
    if (minor == "-1")
        throw Error(ToCp1251("Предыдущая попытка конвертации не прошла успешно.\r"
                             "Использование базы данных для Tarvik 2 невозможно."));
    if (minor != "019")
        throw Error(ToCp1251("База данных для Tarvik 2 не той версии.\rОбнаружена версия 2.") +
                    std::to_string(st.Column(0).AsInteger()));
}

void ConversionRun::WriteUnderConversionMarks() {
    run_->sql11.Run("update ver set ver = -1");
    run_->sql21.Run("update main set main_value = '-1' where main_name = 'MinorVersion'");
}

std::exception_ptr ConversionRun::EndRun() {
    RunContext& run = *run_;
    std::exception_ptr firstFailure;
    bool sourceSafeToClose = true;
    Guarded(firstFailure, [&] {
        if (!run.tr1.IsActive())
            return;
        try {
            run.tr1.RollbackRetaining();
        } catch (...) {
            // The old database must keep its rows whatever happens: end the transaction outright,
            // since closing the connection would commit it.
            std::exception_ptr ignored;
            Guarded(ignored, [&] { run.tr1.Rollback(); });
            sourceSafeToClose = !run.tr1.IsActive();
            throw;
        }
    });
    Guarded(firstFailure, [&] {
        if (run.tr2.IsActive())
            run.tr2.RollbackRetaining();
    });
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
    Guarded(firstFailure, [&] { run.db2.Close(); });
    Guarded(firstFailure, [&] { run.columns.Clear(); });
    Guarded(firstFailure, [&] { reporter_.Beep(); });
    report_ = std::move(run.report);
    recorder_.AttachTo(&report_);
    if (sourceSafeToClose)
        run_.reset();
    else
        (void)run_.release();  // left attached on purpose: destroying it would close and so commit
    return firstFailure;
}

}  // namespace qx
