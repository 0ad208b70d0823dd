/*
 * Feeds the console reporter scripted steps and counters and checks the text it writes, both as
 * plain output and as a terminal line redrawn in place. Drive plays the part of a run, and its
 * steps shape the expected strings of the first two tests. Russian text goes in as CP1251 and is
 * expected back as UTF-8.
 */
#include "shell/core/ConsoleReporter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "db/Encoding.h"

namespace qx {
namespace {

void Drive(RunReporter& r) {
    r.ShowProgress(ToCp1251("Оптимизация клиентов.."));
    r.ShowProgress("CUSTOMER => COMP");
    for (int i = 0; i <= 120; ++i) {
        r.SetCounter(std::to_string(i));
        // Repaints are asked for at 0, 50 and 100 only, so 101 to 120 change the counter without
        // one.
        if (i % 50 == 0)
            r.ProcessMessages();
    }
    r.SetStepLabel("PLAT");
    r.SetCounter("7");
}

TEST(ConsoleReporter, PlainOutputHasStepLinesAndTheLastCounterOfEach) {
    std::ostringstream out;
    ConsoleReporter reporter(out, false);
    Drive(reporter);
    reporter.ShowAttributeError(ToCp1251("Ошибка создания нового атрибута!\rbad column"));
    reporter.Finish();
    // A counter is written when its step ends, so only 120 and 7 remain. The warning ends the step
    // PLAT, and its \r becomes a line end.
    EXPECT_EQ(out.str(),
              "Оптимизация клиентов..\n"
              "CUSTOMER => COMP\n"
              "  120\n"
              "PLAT\n"
              "  7\n"
              "warning: Ошибка создания нового атрибута!\nbad column\n");
}

TEST(ConsoleReporter, TerminalOutputRewritesOneLine) {
    std::ostringstream out;
    ConsoleReporter reporter(out, true);
    Drive(reporter);
    reporter.Finish();
    const std::string text = out.str();
    // Drive sets no progress, so no percentage stands before the step.
    EXPECT_NE(text.find("\rCUSTOMER => COMP  100\x1b[K"), std::string::npos);
    EXPECT_EQ(text.find("CUSTOMER => COMP  101"), std::string::npos);  // counters wait for a repaint
    EXPECT_EQ(text.find('\n'), text.size() - 1);  // one line, ended once
}

TEST(ConsoleReporter, TerminalLineCarriesTheRunsPercentagePlainOutputDoesNot) {
    for (const bool terminal : {true, false}) {
        std::ostringstream out;
        ConsoleReporter reporter(out, terminal);
        reporter.SetProgress(7);
        reporter.ShowProgress("CUSTOMER => COMP");
        reporter.SetProgress(42);
        reporter.SetCounter("50");
        reporter.ProcessMessages();
        reporter.Finish();
        if (terminal) {
            // The percentage is padded to three places, which keeps the step text in one column.
            EXPECT_NE(out.str().find("\r  7% CUSTOMER => COMP\x1b[K"), std::string::npos) << out.str();
            EXPECT_NE(out.str().find("\r 42% CUSTOMER => COMP  50\x1b[K"), std::string::npos) << out.str();
        } else {
            EXPECT_EQ(out.str(), "CUSTOMER => COMP\n  50\n");
        }
    }
}

}  // namespace
}  // namespace qx
