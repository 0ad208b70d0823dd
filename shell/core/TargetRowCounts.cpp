/*
 * Fills the before or after row counts of the tables the run writes, all through run.sqlTempQX2,
 * and adds the time spent to the report. CountTargetTablesAfter decides whether the second pass is
 * made at all, and otherwise leaves the reason in run.report.countsNotTaken. An engine error while
 * counting becomes a warning and a count of -1, not a failure of the run.
 */
#include "shell/core/TargetRowCounts.h"

#include <chrono>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/FailureCause.h"
#include "plan/TargetTables.h"
#include "run/RunContext.h"

namespace qx {

void CountTargetTables(RunContext& run, CountMoment moment) {
    const auto started = std::chrono::steady_clock::now();
    Statement& st = run.sqlTempQX2;
    const std::vector<std::string>& tables = TargetTablesWritten();
    for (size_t i = 0; i < tables.size(); ++i) {
        RunReport::TargetTable& counts = run.report.targetTables[tables[i]];
        int64_t& count = moment == CountMoment::Before ? counts.before : counts.after;
        try {
            st.Run("select count(*) from " + tables[i]);
            count = st.Column(0).AsInt64();
        } catch (const Error& e) {
            // Keeps an unknown count apart from the 0 of an empty table.
            count = -1;
            // Any other cause is taken to concern this table alone, so the loop goes on to the
            // next one.
            if (CauseOf(e) != FailureCause::Environment) {
                run.reporter.Warning(ToCp1251("Не удалось посчитать строки таблицы ") + tables[i] +
                                     ToCp1251(" новой базы для отчёта: в отчёте у неё «?». Если число нужно, "
                                              "посчитайте строки в базе после конвертации.\r") +
                                     e.what());
                continue;
            }
            // The disk or the connection fails every table alike: one warning names them all.
            std::string rest = tables[i];
            // With five tables and a failure at i = 2, tables 2, 3 and 4 get -1 and are named in
            // the one warning, while 0 and 1 keep their counts.
            for (size_t j = i + 1; j < tables.size(); ++j) {
                RunReport::TargetTable& other = run.report.targetTables[tables[j]];
                (moment == CountMoment::Before ? other.before : other.after) = -1;
                rest += ", " + tables[j];
            }
            run.reporter.Warning(ToCp1251("Не удалось посчитать строки таблиц новой базы для отчёта (") + rest +
                                 ToCp1251("): в отчёте у них «?».\r") + e.what());
            break;
        }
    }
    try {
        // The counts are already stored by now, so a failed close is dropped and the time below is
        // still recorded.
        st.Close();
    } catch (const Error&) {
    }
    run.report.countingSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The order of the tests picks the reason reported: a run that stopped before copying is told so
// even if its transaction is gone too.
void CountTargetTablesAfter(RunContext& run, bool countedBefore, bool environmentFailed) {
    // The report's counts are what the target really holds now; they warn of their own failures.
    if (!countedBefore)
        run.report.countsNotTaken = ToCp1251("Строки таблиц новой базы не считались: конвертация остановилась до "
                                             "копирования.");
    else if (!run.tr2.IsActive())
        run.report.countsNotTaken = ToCp1251("Строки таблиц новой базы после ошибки не посчитаны: работа с новой "
                                             "базой прервалась. Там, где число не известно, стоит «?».");
    else if (environmentFailed)
        run.report.countsNotTaken = ToCp1251("Строки таблиц новой базы после ошибки не посчитаны: ошибка случилась "
                                             "вне данных (диск, связь, блокировка, сервер). Там, где число не "
                                             "известно, стоит «?».");
    else {
        // CountTargetTables handles only Error from its queries; whatever else escapes it is
        // dropped here, so that counting for the report cannot replace the run's own outcome.
        try {
            CountTargetTables(run, CountMoment::After);
        } catch (...) {
        }
    }
}

}  // namespace qx
