#pragma once
#include <filesystem>
#include <string>

#include "shell/core/RunSettings.h"

namespace qx {

// Right before the converted copy takes the new database's name: is another program attached to the
// new database, as at the checks (through a server, the server's own view)? It would go on working
// with the fresh database under the converted one's name. The reason the name must stay (Windows-1251,
// a sentence naming the file), or empty when nobody holds it. Another engine that has the file open
// holds it too; a failure of any other kind leaves the verdict to the swap itself.
std::string WhyTargetIsHeld(const RunSettings& settings, const std::filesystem::path& target);

}  // namespace qx
