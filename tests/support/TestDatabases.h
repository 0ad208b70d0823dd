#pragma once
#include <filesystem>
#include <string>

#include "db/Connection.h"

namespace qx::test {

// A fresh folder under the system's temp folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Connection settings for a database file of the tests (embedded engine).
ConnectionParams LocalParams(const std::filesystem::path& file, const std::string& lc_ctype = "", int dialect = 3);

// An empty old-edition database made from the project's schema script.
std::filesystem::path MakeSourceDatabase(const std::filesystem::path& file);
// A fresh new-edition database with its initial rows, made from the project's schema script.
std::filesystem::path MakeTargetDatabase(const std::filesystem::path& file);

// The same two databases, made once and copied: building a schema takes seconds, copying a file a
// few milliseconds.
std::filesystem::path CopyFreshSourceDatabase(const std::filesystem::path& file);
std::filesystem::path CopyFreshTargetDatabase(const std::filesystem::path& file);

}  // namespace qx::test
