/*
 * Builds the text of an insert with named parameters.
 */
#include "transfer/InsertText.h"

namespace qx {

std::string InsertText(const std::string& targetTable, const std::vector<std::string>& targetColumns,
                       bool withGroup) {
    std::string names, params;
    for (size_t i = 0; i < targetColumns.size(); ++i) {
        if (i > 0) {
            names += ", ";
            params += ", ";
        }
        names += targetColumns[i];
        params += ":";
        params += targetColumns[i];
    }
    // Column A of T with a group gives "insert into T (GRP_ID, A)\rValues (:GRP_ID, :A)". The
    // prefix ends in a comma, so the list needs at least one column.
    const char* groupName = withGroup ? "GRP_ID, " : "";
    const char* groupParam = withGroup ? ":GRP_ID, " : "";
    return "insert into " + targetTable + " (" + groupName + names + ")\rValues (" + groupParam + params + ")";
}

}  // namespace qx
