/*
 * Drives a ConverterFlow against a window that records calls instead of drawing, so that each test
 * can compare what the user would see, and in which order, with an expected list. The phases
 * handed to Convert are small lambdas that return, throw, warn or ask for a stop, which brings
 * about each ending without a real conversion. RunFolder supplies the working folder for the runs
 * that get as far as their phases. A stop request does not belong to the flow or the window, so a
 * test that makes one clears it again before it ends.
 */
#include "shell/core/ConverterFlow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/Interrupt.h"
#include "run/RunContext.h"
#include "shell/RunFolder.h"

namespace qx::test {
namespace {

// A window that writes down, in order, what the flow makes it show (UTF-8).
class RecordingWindow : public ConverterWindow {
public:
    void ShowProgress(const std::string& t) override { shown.push_back("step " + ToUtf8(t)); }
    void SetStepLabel(const std::string& t) override { shown.push_back("label " + ToUtf8(t)); }
    // Counter texts, message pumping and warnings leave no entry, so the expected lists below say
    // nothing about whether or when they happen.
    void SetCounter(const std::string&) override {}
    void ProcessMessages() override {}
    void Beep() override { shown.push_back("beep"); }
    void ShowAttributeError(const std::string& t) override { shown.push_back("attribute " + ToUtf8(t)); }
    void Warning(const std::string&) override {}
    // Kept apart from the shown entries, so the exact comparisons of those lists do not depend on
    // how often the bar moves.
    void SetProgress(int percent) override { progress.push_back(percent); }
    void SetCaption(const std::string& t) override { shown.push_back("caption " + ToUtf8(t)); }
    void SetHelpText(const std::vector<std::string>& lines) override {
        // Lines are appended, so a second call would add to the count that the caption test
        // checks.
        for (const std::string& line : lines) help.push_back(ToUtf8(line));
    }
    void EnableButton(bool enabled) override { shown.push_back(enabled ? "button on" : "button off"); }
    void ShowErrorBox(const std::string& t) override { shown.push_back("error " + ToUtf8(t)); }
    void ShowSuccessBox(const std::string& t) override { shown.push_back("success " + ToUtf8(t)); }
    bool AskLogin(const std::string& t, Login&) override {
        shown.push_back("login " + ToUtf8(t));
        return false;
    }
    void Close() override { shown.push_back("close"); }

    std::vector<std::string> shown, help;
    std::vector<int> progress;
};

using Shown = std::vector<std::string>;

TEST(ConverterFlow, CaptionCarriesTheFileVersionAndTheHelpTextItsSixteenLines) {
    EXPECT_EQ(ToUtf8(Caption("1.0.0.27")), "Конвертор QX1 в QX2 (версия 1.0.0.27)");
    EXPECT_EQ(ToUtf8(Caption("")), "Конвертор QX1 в QX2 (версия )");  // a version record without FileVersion

    RecordingWindow window;
    ConverterFlow flow(window);
    flow.Create("1.0.0.27");
    // Comparing the whole list also proves that Create does not touch the button, beep or open a
    // box.
    EXPECT_EQ(window.shown, (Shown{"caption Конвертор QX1 в QX2 (версия 1.0.0.27)"}));
    // Fatal on purpose: the checks below index up to 15 and would read past the end of a shorter
    // list.
    ASSERT_EQ(window.help.size(), 16u);
    EXPECT_EQ(window.help[0], "Эта программа предназначена для конвертирования базы данных от Tarvik 1.9 в ");
    EXPECT_EQ(window.help[2], "");
    EXPECT_EQ(window.help[15], "Tarvik 2, на файл который получился после конвертации.");
}

// What the window shows after a press, in order, for each way a run ends.
TEST(ConverterFlow, EachEndOfARunShowsItsBoxOrClosesTheWindow) {
    struct Case {
        const char* name;
        std::vector<Phase> phases;
        Shown shown;
    };
    // The first three entries are the same in each case: the button goes off, the beep sounds and
    // the button is on again before a box opens or the window closes. What follows tells the
    // endings apart: success shows its box and then closes, a failure shows its box with no close
    // after it, and a stop closes without a box.
    const std::vector<Case> cases = {
        {"success", {[](RunContext&) {}},
         {"button off", "beep", "button on",
          "success Процесс конвертации успешно завершен.\rНажмите ОК для выхода из программы.", "close"}},
        // The full stop is added after a last character that sorts after "."; the window stays.
        {"failure", {[](RunContext&) { throw Error(ToCp1251("Нет данных для GetRootGrp")); }},
         {"button off", "beep", "button on", "error Нет данных для GetRootGrp."}},
        {"failure ending in a full stop", {[](RunContext&) { throw Error("stopped."); }},
         {"button off", "beep", "button on", "error stopped."}},
        {"stop signal",
         {[](RunContext& run) {
             // The phase makes the request itself, in place of a real signal, and then pumps
             // messages as a running phase would.
             RequestInterrupt(SIGTERM);
             run.reporter.ProcessMessages();
         }},
         {"button off", "beep", "button on", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        RecordingWindow window;
        ConverterFlow flow(window);

        flow.Convert(folder.Path(), c.phases);
        // The request is not tied to this flow, so one left standing could stop a later case or
        // make the first check of the stop test at the end of this file fail.
        ClearInterrupt();

        EXPECT_EQ(window.shown, c.shown);
        // Checked for the throwing and stopped phases too: the converting state must be left
        // however the run ends.
        EXPECT_FALSE(flow.IsConverting());
    }
}

// The success box keeps its text and adds one line when the run had warnings: how many, and the
// report that lists them, or that it could not be written (which is a warning of its own).
TEST(ConverterFlow, ASuccessWithWarningsAddsALineWithTheirCountAndTheReport) {
    const std::string success = "success Процесс конвертации успешно завершен.\rНажмите ОК для выхода из программы.";
    struct Case {
        const char* name;
        bool reportBlocked;
        std::string line;  // "{report}" stands for the report's file
    };
    // The phase below warns twice, which gives 2 when the report is written; when it is not, that
    // failure is counted as well, giving 3.
    const std::vector<Case> cases = {
        {"report written", false, "\rПредупреждений: 2, они перечислены в отчёте {report}."},
        {"report not written", true, "\rПредупреждений: 3; записать их в отчёт {report} не удалось."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        const std::filesystem::path report = folder.Path() / "2" / "conversion-report.txt";
        if (c.reportBlocked) std::filesystem::create_directory(report);  // in the file's way
        RecordingWindow window;
        ConverterFlow flow(window);

        flow.Convert(folder.Path(), {[](RunContext& run) {
                         run.reporter.Warning(ToCp1251("первое"));
                         run.reporter.Warning(ToCp1251("второе"));
                     }});

        std::string line = c.line;
        // The folder is different for each run, so the path is filled in here; 8 is the length of
        // "{report}", which both lines contain.
        line.replace(line.find("{report}"), 8, report.string());
        // With fewer than two entries the index size() - 2 would wrap round to a huge number.
        ASSERT_GE(window.shown.size(), 2u);
        EXPECT_EQ(window.shown[window.shown.size() - 2], success + line);
        EXPECT_EQ(window.shown.back(), "close");
    }
}

TEST(ConverterFlow, ThePressEmptiesTheProgressBarBeforeAnythingCanFail) {
    RunFolder folder;
    RecordingWindow window;
    ConverterFlow flow(window);
    // The folder does not exist and there are no phases, so the error has to come from the flow's
    // own work before any phase.
    flow.Convert(folder.Path() / "nothing here", {});
    // Exactly one value, 0, shows that the bar was emptied although the run failed at once.
    EXPECT_EQ(window.progress, (std::vector<int>{0}));
    ASSERT_EQ(window.shown.size(), 3u);
    // The button has to be usable again before the error box opens, in this early failure as in
    // one thrown by a phase.
    EXPECT_EQ(window.shown[1], "button on");
    EXPECT_TRUE(window.shown[2].starts_with("error ")) << window.shown[2];
}

TEST(ConverterFlow, DuringARunThePressIsIgnoredAndTheWindowMayNotClose) {
    RunFolder folder;
    RecordingWindow window;
    ConverterFlow flow(window);
    // Starts as true, so the check for false below passes only if the phase ran and MayClose
    // refused.
    bool mayClose = true;
    int runs = 0;
    flow.Convert(folder.Path(), {[&](RunContext&) {
                     ++runs;
                     mayClose = flow.MayClose();
                     // A second press made from inside the running phase; if it were not ignored,
                     // its own phase would raise runs to 2.
                     flow.Convert(folder.Path(), {[&](RunContext&) { ++runs; }});
                 }});
    EXPECT_FALSE(mayClose);
    EXPECT_EQ(runs, 1);
    // The refusal lasts only as long as the run; afterwards the same flow lets the window close.
    EXPECT_TRUE(flow.MayClose());
}

TEST(ConverterFlow, AStopSignalOutsideARunClosesTheWindow) {
    RecordingWindow window;
    ConverterFlow flow(window);
    // With no request pending this must do nothing, which shows that the close recorded below
    // comes from the signal.
    flow.CloseIfStopAsked();
    EXPECT_TRUE(window.shown.empty());
    RequestInterrupt(SIGINT);
    flow.CloseIfStopAsked();
    ClearInterrupt();
    EXPECT_EQ(window.shown, (Shown{"close"}));
}

}  // namespace
}  // namespace qx::test
