/*
 * Picks and creates the benchmark's folder, with the process id in a temporary one's name to keep
 * parallel runs apart.
 */
#include "bench/WorkFolder.h"

#include <fmt/format.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qx::bench {

WorkFolder::WorkFolder(const fs::path& chosen) : temporary_(chosen.empty()) {
    path_ = temporary_ ? fs::temp_directory_path() / fmt::format("qx_bench_{}", getpid()) : fs::absolute(chosen);
    fs::create_directories(path_);
}

WorkFolder::~WorkFolder() {
    // Keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (temporary_) fs::remove_all(path_, ignored);
}

}  // namespace qx::bench
