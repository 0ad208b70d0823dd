#pragma once
#include <filesystem>
#include <string>

#include "shell/core/RunSettings.h"
#include "shell/core/WorkingCopy.h"

namespace qx {

// Right before the converted copy takes the new database's name: is another program attached to the
// new database, as at the checks (through a server, the server's own view)? It would go on working
// with the fresh database under the converted one's name. The reason the name must stay (Windows-1251,
// a sentence naming the file), or empty when nobody holds it. Another engine that has the file open
// holds it too; a check that cannot be made is a reason of its own, never taken for "nobody".
std::string WhyTargetIsHeld(const RunSettings& settings, const std::filesystem::path& target);

// Right after the rename: a new attachment to the target's name must find the converted database (the
// edition mark `convertedMark` the working copy carried), and nobody may still hold the fresh one under
// its new name. The reason the swap must be undone, or empty.
std::string WhySwapDidNotHold(const RunSettings& settings, const WorkingCopy& copy, const std::string& convertedMark);

// Both, as the swap asks them; the first reads the working copy's mark for the second.
WorkingCopy::SwapChecks TargetSwapChecks(const RunSettings& settings, const WorkingCopy& copy);

}  // namespace qx
