#pragma once
#include <string>

#include "db/Variant.h"

namespace qx {

class Statement;
class RunReporter;

// Adds a text column to COMP and registers it in FLD; the new column's name goes to columnName.
// Never raises: a failure rolls back the target work since the last commit and is shown to the
// operator through the reporter.
void AddAttribute(Statement& statement, RunReporter& reporter, const std::string& caption, int size,
                  std::string& columnName);

struct FldRow {
    int FLD_ID = 0;
    int OBJ_ID = 0;
    std::string FLD_NAME;
    int TAB_ID = 0;
    std::string FLD_CAPT;
    int FLD_PK_ORD = 0;
    int FLD_NAME_ORD = 0;
    int FLD_TYPE = 0;
    int FLD_SIZE = 0;
    Variant FLD_DEFAULT;
    int FLD_SORT = 0;
    std::string FLD_DISP;
    std::string FLD_READONLY;
    std::string FLD_NOTNULL;
    std::string FLD_TYPES;
    std::string FLD_SQL;
    std::string FLD_PARAMS;
};

// Writes one registry row; the name is upper-cased. Errors propagate.
void InsertFldRow(Statement& statement, const FldRow& row);

}  // namespace qx
