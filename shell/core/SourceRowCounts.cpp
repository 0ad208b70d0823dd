/*
 * Runs one select count(*) for each source table and returns the sums in phase order, so that
 * element i belongs to phases[i]. run.report.sourceRows is both the result kept for the report and
 * the cache that later phases look in first.
 */
#include "shell/core/SourceRowCounts.h"

#include <chrono>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"

namespace qx {

std::vector<int64_t> CountSourceRows(RunContext& run, const std::vector<Phase>& phases) {
    const auto started = std::chrono::steady_clock::now();
    Statement& st = run.sqlTempQX1;
    std::vector<int64_t> rowsPerPhase(phases.size(), 0);
    for (size_t i = 0; i < phases.size(); ++i) {
        for (const std::string& table : phases[i].sourceTables) {
            // A table that two phases copy from is counted once.
            if (const auto counted = run.report.sourceRows.find(table); counted != run.report.sourceRows.end()) {
                // The full number goes to each phase: a table of 500 rows named by two phases adds
                // 500 to both sums, though it is queried once.
                rowsPerPhase[i] += counted->second;
                continue;
            }
            try {
                st.Run("select count(*) from " + table);
                const int64_t rows = st.Column(0).AsInt64();
                // Stored only once the value has been read, so a table that failed has no entry
                // and is tried again if a later phase names it.
                run.report.sourceRows[table] = rows;
                rowsPerPhase[i] += rows;
            } catch (const Error& e) {
                run.reporter.Warning(ToCp1251("Не удалось посчитать строки таблицы ") + table +
                                     ToCp1251(" старой базы: полоса хода конвертации пойдёт неровно, на саму "
                                              "конвертацию это не влияет.\r") +
                                     e.what());
            }
        }
    }
    st.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.report.progressCountingSeconds += seconds;
    run.report.countingSeconds += seconds;
    return rowsPerPhase;
}

}  // namespace qx
