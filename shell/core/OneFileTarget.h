#pragma once
#include <filesystem>

namespace qx {

struct RunContext;

// Refuses, before anything is written, a new database that is more than one file: secondary files or a
// shadow, as RDB$FILES lists them. The run works in a copy of the database's first file, and that copy
// would go on writing into the fresh database's other files, which the fresh database and the converted
// one would then share. The old database may be of several files: it is only read and rolled back.
void CheckTargetIsOneFile(RunContext& run, const std::filesystem::path& targetFile);

}  // namespace qx
