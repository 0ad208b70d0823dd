#pragma once
#include <filesystem>

#include "db/Error.h"

namespace qx {

// The operator's message for a database file of the run that the engine would not open, read as
// the product's database or write: the engine's text stays as the first lines for support and ours
// comes last. `edition` is 1 (the old database, folder "1") or 2 (the new one, folder "2").
// An error of no kind listed here comes back unchanged.
Error OpenFailure(const Error& failure, const std::filesystem::path& file, int edition);

}  // namespace qx
