/*
 * Creates the database files tests work on, at paths the caller chooses. The Make functions run a
 * schema script on each call. The Copy functions get a finished file from FreshDatabase, which
 * builds it with the matching Make function if it is not yet in a shared temp folder, and then
 * copy it to the caller's path.
 */
#include "support/TestDatabases.h"

#include <fstream>
#include <random>
#include <sstream>

#include "db/SchemaScript.h"
#include "schema/SchemaFolder.h"

namespace qx::test {

TempDir::TempDir() {
    std::random_device rd;
    // Two random numbers in the name keep the folders of parallel processes apart.
    path_ = std::filesystem::temp_directory_path() / ("qx_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code reports a failed removal there instead of throwing, since an
    // exception leaving a destructor would end the program.
    std::filesystem::remove_all(path_, ec);
}

ConnectionParams LocalParams(const std::filesystem::path& file, const std::string& lc_ctype, int dialect) {
    ConnectionParams p;
    p.path = std::filesystem::absolute(file);
    p.lc_ctype = lc_ctype;
    p.dialect = dialect;
    return p;
}

std::filesystem::path MakeSourceDatabase(const std::filesystem::path& file) {
    // The source is created in dialect 1 with WIN1251; the target takes the defaults of
    // LocalParams, dialect 3 and an empty lc_ctype.
    CreateDatabaseFromScriptFile(LocalParams(file, "WIN1251", 1), SourceSchemaScript());
    return file;
}

std::filesystem::path MakeTargetDatabase(const std::filesystem::path& file) {
    CreateDatabaseFromScriptFile(LocalParams(file), TargetSchemaScript());
    return file;
}

namespace {

// The fresh databases are kept between test processes (ctest runs every test in a process of its
// own) under a name that changes with the script, and put in place by a rename so that parallel
// processes never see a half-made file.
std::filesystem::path FreshDatabase(const std::filesystem::path& script, const std::string& kind,
                                    std::filesystem::path (*make)(const std::filesystem::path&)) {
    std::ifstream in(script, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto folder = std::filesystem::temp_directory_path() / "qx_test_fresh_databases";
    std::filesystem::create_directories(folder);
    const auto file = folder / (kind + "_" + std::to_string(std::hash<std::string>{}(text.str())) + ".fdb");
    if (!std::filesystem::exists(file)) {
        TempDir scratch;
        const auto made = make(scratch.Path() / "fresh.fdb");
        // The scratch folder's random name makes the staged name this process's own. Staging
        // happens beside the final file because a rename is a single step only within one file
        // system.
        const auto staged = folder / (file.filename().string() + "." + scratch.Path().filename().string());
        std::filesystem::copy_file(made, staged);
        std::filesystem::rename(staged, file);
    }
    return file;
}

}  // namespace

std::filesystem::path CopyFreshSourceDatabase(const std::filesystem::path& file) {
    // The static is initialised on the first call, so later calls in the same process go straight
    // to the copy.
    static const auto fresh = FreshDatabase(SourceSchemaScript(), "source", MakeSourceDatabase);
    std::filesystem::copy_file(fresh, file, std::filesystem::copy_options::overwrite_existing);
    return file;
}

std::filesystem::path CopyFreshTargetDatabase(const std::filesystem::path& file) {
    static const auto fresh = FreshDatabase(TargetSchemaScript(), "target", MakeTargetDatabase);
    std::filesystem::copy_file(fresh, file, std::filesystem::copy_options::overwrite_existing);
    return file;
}

}  // namespace qx::test
