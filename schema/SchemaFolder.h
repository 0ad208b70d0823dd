#pragma once
#include <filesystem>

namespace qx {

// The project's own schema scripts of both editions, in the source tree the build was made from:
// for the tests, the demo and the benchmark. The shipped program carries no path of the build machine.
std::filesystem::path SourceSchemaScript();  // edition 1.9, the old database
std::filesystem::path TargetSchemaScript();  // edition 2.0, a fresh target with its initial rows

}  // namespace qx
