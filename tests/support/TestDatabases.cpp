#include "support/TestDatabases.h"

#include <random>

#include "db/SchemaScript.h"

namespace qx::test {

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("qx_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ConnectionParams LocalParams(const std::filesystem::path& file, const std::string& lc_ctype, int dialect) {
    ConnectionParams p;
    p.path = std::filesystem::absolute(file).string();
    p.lc_ctype = lc_ctype;
    p.dialect = dialect;
    return p;
}

std::filesystem::path MakeSourceDatabase(const std::filesystem::path& file) {
    CreateDatabaseFromScriptFile(LocalParams(file, "WIN1251", 1), SourceSchemaScript());
    return file;
}

std::filesystem::path MakeTargetDatabase(const std::filesystem::path& file) {
    CreateDatabaseFromScriptFile(LocalParams(file), TargetSchemaScript());
    return file;
}

}  // namespace qx::test
