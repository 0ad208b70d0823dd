/*
 * Keeps copies of database files in numbered folders and puts them back on request. Keep has to
 * come before CopyTo or Restore for the same path.
 */
#include "bench/PristineCopies.h"

#include <string>

#include "db/Error.h"

namespace fs = std::filesystem;

namespace qx::bench {

void PristineCopies::Keep(const fs::path& file) {
    // One folder per file: the databases share their names ("QX.GDB" in 2 and 3).
    const fs::path copy = folder_ / std::to_string(copies_.size() + 1) / file.filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(file, copy);
    copies_[file] = copy;
}

void PristineCopies::CopyTo(const fs::path& file, const fs::path& destination) const {
    // The path must be written as it was for Keep; another spelling of the same file is not found
    // and throws.
    const auto kept = copies_.find(file);
    if (kept == copies_.end()) throw Error("the benchmark kept no pristine copy of " + file.string());
    fs::create_directories(destination.parent_path());
    fs::copy_file(kept->second, destination, fs::copy_options::overwrite_existing);
}

}  // namespace qx::bench
