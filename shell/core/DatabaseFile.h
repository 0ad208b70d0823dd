#pragma once
#include <filesystem>
#include <string>

namespace qx {

// The absolute path of the database file `fileName` inside `folder`. The operator copies the file
// by whatever name it had ("qx.gdb" for "Qx.gdb"), so on a case-sensitive file system a name that
// differs only in letter case is found too. Throws Error naming the path when there is none.
std::filesystem::path FindDatabaseFile(const std::filesystem::path& folder, const std::string& fileName);

// A path for a message of the core (Windows-1251); a name with no Windows-1251 form is kept as its bytes.
std::string PathText(const std::filesystem::path& path);

}  // namespace qx
