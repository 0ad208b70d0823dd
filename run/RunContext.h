#pragma once
#include <cstdint>
#include <vector>

#include "db/Connection.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/ColumnMap.h"
#include "run/RunProgress.h"
#include "run/RunReport.h"
#include "run/RunReporter.h"
#include "run/SourceGeneratorMoves.h"

namespace qx {

class RowWriter;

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
    // A trial lists every row the new database refuses (report.refused) and goes on; a conversion
    // stops at the first.
    bool listsRefusedRows = false;

    // The row writers alive and the rows offered to any of them so far: rows waiting in the batches of
    // several writers can still be sent in the order they were offered.
    std::vector<RowWriter*> writers;
    int64_t rowsOffered = 0;

    // What the run's own statements did to the old database's generators, for the put-back at its end.
    SourceGeneratorMoves sourceGeneratorMoves;

    RunProgress progress{reporter};
    RunReport report;
};

}  // namespace qx
