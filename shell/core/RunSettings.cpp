#include "shell/core/RunSettings.h"

#include <cstdlib>

namespace qx {

RunSettings SettingsFromEnvironment(const std::filesystem::path& workingFolder) {
    RunSettings settings;
    settings.workingFolder = workingFolder;
    if (const char* user = std::getenv("ISC_USER"); user && *user)
        settings.user_name = user;
    if (const char* password = std::getenv("ISC_PASSWORD"))
        settings.password = password;
    return settings;
}

}  // namespace qx
