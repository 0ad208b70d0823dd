#pragma once
#include <string>
#include <vector>

namespace qx {

// What the window shows of a run. Every text is Windows-1251; the window converts it.
class RunReporter {
public:
    virtual ~RunReporter() = default;
    virtual void ShowProgress(const std::string& stepText) = 0;  // step label, repainted at once
    virtual void SetStepLabel(const std::string& text) = 0;      // step label, no repaint
    virtual void SetCounter(const std::string& text) = 0;        // the row counter label
    virtual void ProcessMessages() = 0;                          // let the window repaint
    virtual void Beep() = 0;
    virtual void ShowAttributeError(const std::string& text) = 0;  // modal; the run goes on
    // A value changed on the way (for example a text cut to its target column); the run goes on.
    virtual void Warning(const std::string& text) = 0;
    // The whole run's progress, 0 to 100; said only when it changes.
    virtual void SetProgress(int /*percent*/) {}
    // A row of a loop that shows nothing of its own: a safe place for the run to stop at.
    virtual void StopPoint() {}
};

// Passes every report on to another reporter; a reporter that adds something to a few reports
// derives from it and overrides only those.
class ForwardingReporter : public RunReporter {
public:
    explicit ForwardingReporter(RunReporter& inner) : inner_(inner) {}
    void ShowProgress(const std::string& t) override { inner_.ShowProgress(t); }
    void SetStepLabel(const std::string& t) override { inner_.SetStepLabel(t); }
    void SetCounter(const std::string& t) override { inner_.SetCounter(t); }
    void ProcessMessages() override { inner_.ProcessMessages(); }
    void Beep() override { inner_.Beep(); }
    void ShowAttributeError(const std::string& t) override { inner_.ShowAttributeError(t); }
    void Warning(const std::string& t) override { inner_.Warning(t); }
    void SetProgress(int percent) override { inner_.SetProgress(percent); }
    void StopPoint() override { inner_.StopPoint(); }

private:
    RunReporter& inner_;
};

// A reporter that shows nothing, for tests and tools.
class SilentReporter : public RunReporter {
public:
    void ShowProgress(const std::string& t) override { lastStep = t; }
    void SetStepLabel(const std::string& t) override { lastStep = t; }
    void SetCounter(const std::string& t) override { lastCounter = t; }
    void ProcessMessages() override { ++processed; }
    void Beep() override { ++beeps; }
    void ShowAttributeError(const std::string& t) override { attributeErrors.push_back(t); }
    void Warning(const std::string& t) override { warnings.push_back(t); }
    void SetProgress(int percent) override { progress.push_back(percent); }

    std::string lastStep, lastCounter;
    int processed = 0, beeps = 0;
    std::vector<std::string> attributeErrors, warnings;
    std::vector<int> progress;
};

}  // namespace qx
