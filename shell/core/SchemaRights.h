#pragma once

namespace qx {

struct RunContext;

// The conversion changes the new database's schema: it drops and restores a foreign key of WRK that
// refers to WRK_STAGE, and adds a column to COMP for each custom field. Only the owner of those tables,
// SYSDBA, or (Firebird 3 and later) a user given ALTER ANY TABLE may, and a key that refers to another
// user's table may ask the right REFERENCES on it. Tried in the working copy (run.db2) in a transaction
// of its own that is rolled back, before anything is written, so that a user who may not is told so
// first, by the engine's own rules: an Error naming the user, each right he lacks on what, and the
// GRANTs that give them, with the engine's first refusal. SYSDBA may do all of it and is not asked.
void CheckSchemaRights(RunContext& run);

}  // namespace qx
