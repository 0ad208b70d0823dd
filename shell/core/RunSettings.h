#pragma once
#include <filesystem>
#include <string>

namespace qx {

// Where the two database folders are and how to log in to both databases.
struct RunSettings {
    std::filesystem::path workingFolder;  // holds the folders "1" and "2"
    std::string user_name = "SYSDBA";
    std::string password;  // never logged or shown
};

// The client library's own convention: ISC_USER (default "SYSDBA") and ISC_PASSWORD.
RunSettings SettingsFromEnvironment(const std::filesystem::path& workingFolder);

}  // namespace qx
