/*
 * Builds throwaway working folders for the shell tests and offers the database and file helpers
 * that set them up and inspect the result. Two template databases are prepared on first use and
 * shared by the whole process; a RunFolder copies them, so a test alters its own files and leaves
 * the templates alone. Each SQL helper opens its own connection and transaction, so it sees what
 * earlier helpers or a conversion run have committed. ConversionError builds a run and hands it to
 * ErrorOf, which turns a thrown Error into text for a test to compare.
 */
#include "shell/RunFolder.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "shell/core/ConversionRun.h"
#include "support/EveryRow.h"

namespace qx::test {

namespace {

// dir must stay the first member: members are initialised in declaration order, and both paths are
// built from it.
struct Templates {
    TempDir dir;
    std::filesystem::path source = dir.Path() / "source.fdb";
    std::filesystem::path target = dir.Path() / "target.fdb";
};

// Made once: creating a database from its script costs far more than copying the file.
const Templates& TemplateDatabases() {
    // If the preparation throws, the static stays unset and the next call tries again from the
    // start.
    static const std::unique_ptr<Templates> templates = [] {
        auto t = std::make_unique<Templates>();
        CopyFreshSourceDatabase(t->source);
        // Emptying ver first leaves version 9 as its single row, whatever the fresh database held.
        ExecOn(SourceParams(t->source), "delete from ver");
        ExecOn(SourceParams(t->source), "insert into ver (ver) values (9)");
        CopyFreshTargetDatabase(t->target);
        ExecOn(TargetParams(t->target), "update main set main_value = '019' where main_name = 'MinorVersion'");
        return t;
    }();
    return *templates;
}

}  // namespace

// The connection is closed before returning because TemplateDatabases runs this on files that are
// then copied as plain files.
void ExecOn(const ConnectionParams& params, std::string_view sql) {
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run(std::string(sql));
    st.Close();
    tr.Commit();
    db.Close();
}

std::string FirstValue(const ConnectionParams& params, const std::string& sql) {
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run(sql);
    // The value is copied out while the statement is still open; no row gives "".
    std::string value = st.Eof() ? "" : st.Column(0).AsText();
    st.Close();
    tr.Commit();
    return value;
}

std::vector<std::string> EveryRowOf(const ConnectionParams& params) {
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    std::vector<std::string> rows = EveryRow(db, tr);
    tr.Commit();
    db.Close();
    return rows;
}

ConnectionParams SourceParams(const std::filesystem::path& file) { return LocalParams(file, "WIN1251", 1); }
ConnectionParams TargetParams(const std::filesystem::path& file) { return LocalParams(file); }

std::string ConversionError(const std::filesystem::path& folder, RunReporter& reporter, std::vector<Phase> phases) {
    RunSettings settings;
    settings.workingFolder = folder;
    ConversionRun run(reporter, settings, std::move(phases));
    return ErrorOf(run);
}

// Catches Error alone: any other exception passes through to the test framework instead of being
// returned as text.
std::string ErrorOf(ConversionRun& run) {
    try {
        run.Execute();
    } catch (const Error& e) {
        return ToUtf8(e.what());
    }
    return "";
}

RunFolder::RunFolder() {
    // copy_file creates no parent folders, so both must exist before the copies.
    std::filesystem::create_directories(Path() / "1");
    std::filesystem::create_directories(Path() / "2");
    std::filesystem::copy_file(TemplateDatabases().source, SourceFile());
    PutTarget();
}

// Overwriting lets a test call this again after a conversion to start from an unconverted target;
// without the option the second copy would throw.
void RunFolder::PutTarget() {
    std::filesystem::copy_file(TemplateDatabases().target, TargetFile(),
                               std::filesystem::copy_options::overwrite_existing);
}

void RunFolder::ExecSource(std::string_view sql) { ExecOn(SourceParams(SourceFile()), sql); }
void RunFolder::ExecTarget(std::string_view sql) { ExecOn(TargetParams(TargetFile()), sql); }
std::vector<std::string> RunFolder::SourceRows() { return EveryRowOf(SourceParams(SourceFile())); }
std::vector<std::string> RunFolder::TargetRows() { return RowsOf(TargetFile()); }
std::vector<std::string> RunFolder::RowsOf(const std::filesystem::path& target) { return EveryRowOf(TargetParams(target)); }

std::set<std::string> FileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Binary mode keeps line endings as they are on disk, for byte-for-byte comparison. A file that
// cannot be opened reads as "".
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A name found in two subfolders appears twice, and the order is that of the directory walk. An
// empty text matches every regular file.
std::vector<std::string> FilesHolding(const std::filesystem::path& folder, const std::string& text) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && FileBytes(entry.path()).find(text) != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// A fresh copy of the template gives "019".
std::string TargetMark(const std::filesystem::path& target) {
    Connection db(TargetParams(target));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run("select main_value from main where main_name = 'MinorVersion'");
    return st.Column(0).AsText();
}

}  // namespace qx::test
