#pragma once
#include "db/Error.h"
#include "shell/core/OpenFailure.h"

namespace qx {

// The operator's message for a missing SQL right (the engine's "no permission for SELECT access to
// TABLE CUSTOMER"): which user lacks which right on what in which database, and what to do: grant
// it, or run as the database's owner or SYSDBA. The engine's lines follow for support and its codes
// stay on the error. Any other failure comes back unchanged.
Error PrivilegeFailure(const Error& failure, const OpenedDatabase& database);

}  // namespace qx
