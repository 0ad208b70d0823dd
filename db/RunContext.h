#pragma once
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx {

// Two parallel lists of column names, matched by position: the source column read and the target
// column (and insert parameter) written.
struct ColumnMap {
    std::vector<std::string> SourceColumns;
    std::vector<std::string> TargetColumns;

    void Clear() {
        SourceColumns.clear();
        TargetColumns.clear();
    }
    void Add(std::string source, std::string target) {
        SourceColumns.push_back(std::move(source));
        TargetColumns.push_back(std::move(target));
    }
};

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

    std::string lastStep, lastCounter;
    int processed = 0, beeps = 0;
    std::vector<std::string> attributeErrors;
};

// The components and state of one conversion run, reached by every operation of the run.
struct RunContext {
    explicit RunContext(RunReporter& r) : reporter(r) {}
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    RunReporter& reporter;

    Connection db1;  // the old database
    Connection db2;  // the new database
    Transaction tr1{db1};
    Transaction tr2{db2};
    Statement sql11{db1, tr1};
    Statement sql12{db1, tr1};
    Statement sqlTempQX1{db1, tr1};
    Statement sql21{db2, tr2};
    Statement sql22{db2, tr2};
    Statement sql23{db2, tr2};
    Statement sqlTempQX2{db2, tr2};

    ColumnMap columns;
    int CurrentUserGroupId = 0;
};

}  // namespace qx
