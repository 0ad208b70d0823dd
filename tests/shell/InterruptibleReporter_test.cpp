#include "shell/core/InterruptibleReporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/Interrupt.h"
#include "plan/Copy.h"
#include "plan/MigrationPlan.h"
#include "plan/ObjectNumbers.h"
#include "run/RunContext.h"
#include "shell/RunFolder.h"

namespace qx::test {
namespace {

// Asks to stop, as Ctrl+C does, at the given stop point of the run: a row's counter where the step
// shows one, its stop point elsewhere.
class StopAtRow : public SilentReporter {
public:
    explicit StopAtRow(int row) : row_(row) {}
    void StopPoint() override { Count(); }
    void SetCounter(const std::string& t) override {
        SilentReporter::SetCounter(t);
        Count();
    }
    void Count() {
        if (++stopPoints == row_) RequestInterrupt(SIGINT);
    }
    int stopPoints = 0;

private:
    int row_;
};

// Every copy loop, and the loops that show nothing of their own, stop the run at the row where the stop
// was asked.
TEST(StopPoints, EveryCopyLoopStopsTheRunAtTheRowTheStopWasAskedAt) {
    struct Case {
        const char* name;
        std::vector<std::string> sourceRows;  // SQL run on the old database before the run
        std::function<void(RunContext&)> copy;
        int stopAt = 3;
    };
    const ColumnPair prospects[] = {{"IdPersp", "PERSP_ID"}, {"Persp", "PERSP_NAME"}};
    const ColumnPair sources[] = {{"IdReklama2", "SRC_ID"}, {"Reklama2", "SRC_NAME"}};
    std::vector<std::string> prospectRows, sourceRows = {"insert into reklama values (1, 'group')"}, rateRows,
                             manyProspects;
    for (int i = 1; i <= 80; ++i) manyProspects.push_back("insert into persp values (" + std::to_string(i) + ", 'p')");
    for (int i = 1; i <= 6; ++i) {
        prospectRows.push_back("insert into persp values (" + std::to_string(i) + ", 'p')");
        sourceRows.push_back("insert into reklama2 values (" + std::to_string(i) + ", 1, 's')");
        rateRows.push_back("insert into oplata (idoplata, dateopl, kurs) values (" + std::to_string(i) + ", '2024-01-0" +
                           std::to_string(i) + "', " + std::to_string(30 + i) + ")");
    }
    const std::vector<Case> cases = {
        {"flat copy", prospectRows, [&](RunContext& run) { Copy(run, prospects, FlatCopy{"Persp", "Persp", object::PERSP}); }},
        {"group copy", sourceRows,
         [&](RunContext& run) {
             Copy(run, sources, GroupedCopy{"Reklama", "Reklama2", "SRC", object::SRC, "Reklama2", "Reklama", "idReklama"});
         }},
        // Payments without a sale write no document: the rates are the loop that runs.
        {"rates", rateRows, PaymentsRatesAndDocuments},
        // Past the first rows the copy writes in batches: the stop still comes at its row.
        {"batch", manyProspects,
         [&](RunContext& run) { Copy(run, prospects, FlatCopy{"Persp", "Persp", object::PERSP}); }, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        for (const std::string& sql : c.sourceRows) folder.ExecSource(sql);
        StopAtRow reporter(c.stopAt);
        bool after = false;
        const std::string message = ConversionError(folder.Path(), reporter, {c.copy, [&](RunContext&) { after = true; }});
        ClearInterrupt();

        EXPECT_EQ(message, "Конвертация прервана сигналом SIGINT.\rБаза данных Tarvik 1 осталась без изменений.");
        EXPECT_EQ(reporter.stopPoints, c.stopAt);
        EXPECT_FALSE(after);
    }
}

}  // namespace
}  // namespace qx::test
