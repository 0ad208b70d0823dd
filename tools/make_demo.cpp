// qx_make_demo FOLDER [--scale N] [--seed S]
// Makes a folder to try the converter in: FOLDER/1/Qx.gdb, an edition 1.9 database filled with
// sample data, and FOLDER/2/QX.GDB, a fresh edition 2.0 database. A database that is already there
// is left alone. The login comes from ISC_USER and ISC_PASSWORD, as for the converter.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/SchemaScript.h"
#include "schema/SchemaFolder.h"
#include "shell/core/DatabaseFile.h"
#include "shell/core/RunSettings.h"
#include "tools/sample/SampleGenerator.h"

namespace {

namespace fs = std::filesystem;

// What the command line asked for. An empty folder means that none was given yet, and sample keeps
// the defaults of SampleOptions for each option left out.
struct Arguments {
    fs::path folder;
    qx::SampleOptions sample;
};

// Accepts a number only when the whole text is one: "25" gives 25, while "25x", "", " 25" and a
// value too large for T give nothing. from_chars takes no leading plus sign, and no minus for an
// unsigned T, so a seed of -1 is refused as well.
template <class T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Returns nothing for any argument it cannot place, and main answers that with the usage text.
// Options and folder may come in any order; an option given twice keeps its last value.
std::optional<Arguments> ParseArguments(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // An option that stands last, without a value, fails this test and the folder test below,
        // so it ends in the refusing branch.
        if ((a == "--scale" || a == "--seed") && i + 1 < argc) {
            std::string_view value = argv[++i];
            if (a == "--scale") {
                auto n = ParseNumber<int>(value);
                if (!n || *n < 1) return std::nullopt;
                args.sample.scale = *n;
            } else {
                auto n = ParseNumber<uint32_t>(value);
                if (!n) return std::nullopt;
                args.sample.seed = *n;
            }
        } else if (!a.starts_with("--") && args.folder.empty()) {
            // Taken once: with a folder already set, a second plain argument falls through to the
            // refusal.
            args.folder = a;
        } else {
            return std::nullopt;
        }
    }
    if (args.folder.empty()) return std::nullopt;
    return args;
}

// The database file in `folder` under any letter case, if there is one.
std::optional<fs::path> Existing(const fs::path& folder, const std::string& fileName) {
    // FindDatabaseFile tells of a missing file by throwing, which is turned into an empty result
    // here. Any other qx::Error from it also counts as "not there".
    try {
        return qx::FindDatabaseFile(folder, fileName);
    } catch (const qx::Error&) {
        return std::nullopt;
    }
}

// Both databases are opened with the same login; they differ in path, character set and dialect.
// The path is made absolute from the working directory.
qx::ConnectionParams Params(const qx::RunSettings& settings, const fs::path& file, const std::string& lc_ctype,
                            int dialect) {
    qx::ConnectionParams p;
    p.path = fs::absolute(file);
    p.user_name = settings.user_name;
    p.password = settings.password;
    p.lc_ctype = lc_ctype;
    p.dialect = dialect;
    return p;
}

void MakeSource(const qx::RunSettings& settings, const fs::path& folder, const qx::SampleOptions& sample) {
    if (auto existing = Existing(folder, "Qx.gdb")) {
        fmt::print("{}: already there, left as it is\n", existing->string());
        return;
    }
    fs::create_directories(folder);
    fs::path file = folder / "Qx.gdb";
    // The generator writes its text as Windows-1251 bytes, so the connection must declare that
    // character set. The same parameters serve for creating the database and for filling it.
    auto params = Params(settings, file, "WIN1251", 1);
    qx::CreateDatabaseFromScriptFile(params, qx::SourceSchemaScript());
    try {
        auto counts = qx::FillSampleSource(params, sample);
        // The sum is 64-bit, as the counts are, since large scales add up many tables.
        int64_t total = 0;
        for (const auto& [table, rows] : counts) total += rows;
        fmt::print("{}: edition 1.9 database with sample data, scale {}, seed {}: {} rows in {} tables\n",
                   file.string(), sample.scale, sample.seed, total, counts.size());
        for (const auto& [table, rows] : counts) fmt::print("  {:<14}{:>10}\n", table, rows);
    } catch (...) {
        // a half-filled database would be taken for a finished one next time
        std::error_code ec;
        // The error_code form does not throw, so a failed removal cannot replace the error that is
        // being passed on.
        fs::remove(file, ec);
        throw;
    }
}

void MakeTarget(const qx::RunSettings& settings, const fs::path& folder) {
    if (auto existing = Existing(folder, "QX.GDB")) {
        fmt::print("{}: already there, left as it is\n", existing->string());
        return;
    }
    fs::create_directories(folder);
    fs::path file = folder / "QX.GDB";
    // No character set is named here, and no data is written after the script: the converter is to
    // fill this database.
    qx::CreateDatabaseFromScriptFile(Params(settings, file, "", 3), qx::TargetSchemaScript());
    fmt::print("{}: fresh edition 2.0 database\n", file.string());
}

}  // namespace

int main(int argc, char** argv) {
    auto args = ParseArguments(argc, argv);
    if (!args) {
        std::fprintf(stderr, "usage: qx_make_demo FOLDER [--scale N] [--seed S]\n"
                             "  makes FOLDER/1/Qx.gdb (edition 1.9 with sample data; scale 1 is about 600 rows,\n"
                             "  2500 about a million) and FOLDER/2/QX.GDB (a fresh edition 2.0), each when missing\n");
        return 2;
    }
    try {
        auto settings = qx::SettingsFromEnvironment(args->folder);
        // The source comes first, and an error in it ends the run before the target is made. A
        // second run skips whatever database it finds and goes on with the other.
        MakeSource(settings, args->folder / "1", args->sample);
        MakeTarget(settings, args->folder / "2");
        return 0;
    } catch (const qx::Error& e) {
        std::fprintf(stderr, "qx_make_demo: %s\n", qx::ToUtf8(e.what()).c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qx_make_demo: %s\n", e.what());
        return 1;
    }
}
