#pragma once
#include <ibase.h>

namespace qx {

// Throws Error with every line the client library gives for the status vector, when it holds an
// error; a vector with warnings only is not an error.
void CheckStatus(const ISC_STATUS* status);
bool HasError(const ISC_STATUS* status);

}  // namespace qx
