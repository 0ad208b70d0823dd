#pragma once
#include <string>

namespace qx {

struct RunContext;

// What the run checks before it writes anything: nobody else is attached to the new database (as far
// as the server shows the user: a user who sees only his own attachments gets a warning saying so),
// and both databases carry the edition marks this program converts. A refusal is an Error with the
// operator's message; a failure of the engine comes through unchanged.
void CheckTargetIsFree(RunContext& run);
void CheckSourceEdition(RunContext& run);
// targetFile: the new database's file as a message names it (Windows-1251).
void CheckTargetEdition(RunContext& run, const std::string& targetFile);

}  // namespace qx
