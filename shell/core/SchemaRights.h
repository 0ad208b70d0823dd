#pragma once

namespace qx {

struct RunContext;

// The conversion changes the new database's schema: it drops and restores a foreign key of WRK and adds
// a column to COMP for each custom field. Only the owner of those tables, SYSDBA, or (Firebird 3 and
// later) a user given ALTER ANY TABLE may; its generators it moves by drawing, as any user of them may. Tried in the working copy (run.db2) in a transaction of its own that is rolled
// back, before anything is written, so that a user who may not is told so first, by the engine's own
// rules: an Error naming the user, what he may not change and what to do, with the engine's first
// refusal. SYSDBA may do all of it and is not asked.
void CheckSchemaRights(RunContext& run);

}  // namespace qx
