#include "shell/core/TargetRowCounts.h"

#include <chrono>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/TargetTables.h"
#include "run/RunContext.h"

namespace qx {

void CountTargetTables(RunContext& run, CountMoment moment) {
    const auto started = std::chrono::steady_clock::now();
    Statement& st = run.sqlTempQX2;
    for (const std::string& table : TargetTablesWritten()) {
        RunReport::TargetTable& counts = run.report.targetTables[table];
        int64_t& count = moment == CountMoment::Before ? counts.before : counts.after;
        try {
            st.Run("select count(*) from " + table);
            count = st.Column(0).AsInt64();
        } catch (const Error& e) {
            count = -1;
            run.reporter.Warning(ToCp1251("Не удалось посчитать строки таблицы ") + table +
                                 ToCp1251(" новой базы для отчёта: в отчёте у неё «?». Если число нужно, посчитайте "
                                          "строки в базе после конвертации.\r") +
                                 e.what());
        }
    }
    st.Close();
    run.report.countingSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace qx
