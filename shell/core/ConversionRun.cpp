#include "shell/core/ConversionRun.h"

#include <exception>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/MigrationPlan.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/OpenFailure.h"
#include "source_prep/SourceCleanup.h"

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

// Opens a connection; a refusal becomes the program's own message where it has one.
void OpenDatabase(Connection& db, const RunSettings& settings, const std::filesystem::path& file) {
    try {
        db.Open();
    } catch (const Error& e) {
        throw OpenFailure(e, {file, settings.server, settings.user_name});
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

}  // namespace

ConversionRun::ConversionRun(RunReporter& reporter, RunSettings settings, std::vector<Phase> phases)
    : reporter_(reporter), settings_(std::move(settings)), phases_(std::move(phases)) {}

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
    run_ = std::make_unique<RunContext>(reporter_);
    try {
        Connect();
    } catch (...) {
        run_.reset();
        RethrowAsError(std::current_exception());
    }

    std::exception_ptr failure;
    try {
        CheckTargetIsFree();
        CheckSourceEdition();
        CheckTargetEdition();
        WriteUnderConversionMarks();
        for (const Phase& phase : phases_)
            phase(*run_);
    } catch (...) {
        failure = std::current_exception();
    }

    std::exception_ptr endFailure = EndRun();
    if (!failure)
        failure = endFailure;
    if (failure)
        RethrowAsError(failure);
}

void ConversionRun::Connect() {
    RunContext& run = *run_;
    try {
        const auto sourceFile = FindDatabaseFile(settings_.workingFolder / "1", "Qx.gdb");
        run.db1.SetParams(DatabaseParams(settings_, sourceFile, "WIN1251", 1));
        OpenDatabase(run.db1, settings_, sourceFile);
        run.tr1.Start();
        const auto targetFile = FindDatabaseFile(settings_.workingFolder / "2", "QX.GDB");
        run.db2.SetParams(DatabaseParams(settings_, targetFile, "", 3));
        OpenDatabase(run.db2, settings_, targetFile);
        run.tr2.Start();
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
    Guarded(firstFailure, [&] {
        if (sourceSafeToClose)
            run.db1.Close();
    });
    Guarded(firstFailure, [&] { run.db2.Close(); });
    Guarded(firstFailure, [&] { run.columns.Clear(); });
    Guarded(firstFailure, [&] { reporter_.Beep(); });
    if (sourceSafeToClose)
        run_.reset();
    else
        (void)run_.release();  // left attached on purpose: destroying it would close and so commit
    return firstFailure;
}

}  // namespace qx
