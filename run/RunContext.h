#pragma once
#include <map>
#include <set>
#include <string>

#include "db/Connection.h"
#include "db/GeneratorMoves.h"
#include "db/Generators.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "run/ColumnMap.h"
#include "run/RunProgress.h"
#include "run/RunReport.h"
#include "run/RunReporter.h"
#include "run/RowOrder.h"
#include "run/RowsMadeByCleanup.h"

namespace qx {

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

    // Every row given to any writer of the run, in order: rows waiting in the batches of several
    // writers are sent as one row at a time would write them.
    RowOrder rowOrder;
    // Copies' selects whose form with short text blobs inside the rows the server would not prepare:
    // they are read plainly for the rest of the run.
    std::set<std::string> plainSelects;
    // Tables of the new database whose rows go one at a time, since their triggers may draw from a
    // generator: the reason, or empty for a table asked about whose rows may wait for batches.
    std::map<std::string, std::string> rowsOneAtATime;

    // What the run's own statements did to the generators of each database: the old one's for the
    // put-back at its end.
    GeneratorMoves sourceGeneratorMoves;
    GeneratorMoves targetGeneratorMoves;
    // Rows of the old database that its clean-up made, for the message when the new database refuses one.
    RowsMadeByCleanup madeByCleanup;
    // The generators of each database, through the statement that no loop of the run holds open.
    Generators OldDatabaseGenerators() { return Generators(sqlTempQX1, &sourceGeneratorMoves); }
    Generators NewDatabaseGenerators() { return Generators(sqlTempQX2, &targetGeneratorMoves); }

    RunProgress progress{reporter};
    RunReport report;
};

}  // namespace qx
