#pragma once
#include <string>
#include <vector>

namespace qx {

// "insert into T (A, B)\rValues (:A, :B)": one named parameter per target column, in list order.
// With withGroup the statement starts with GRP_ID, as the classifier copies file every row under a group.
std::string InsertText(const std::string& targetTable, const std::vector<std::string>& targetColumns,
                       bool withGroup = false);

}  // namespace qx
