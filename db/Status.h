#pragma once
#include <string>

#include "db/ClientApi.h"

namespace qx {

// Throws Error with every line the client library gives for the status vector, when it holds an
// error; a vector with warnings only is not an error. The error names `database`, the connection string of
// the database the call was for.
void CheckStatus(const ISC_STATUS* status, const std::string& database);
bool HasError(const ISC_STATUS* status);

}  // namespace qx
