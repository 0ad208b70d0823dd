#pragma once
#include <cstdint>
#include <filesystem>

namespace qx::bench {

// The same conversion on copies of the fresh databases in `folder`, through a private server: its phases,
// rows/s, the TCP segments it took per row and its speed against the embedded run's.
void RunThroughServer(const std::filesystem::path& folder, int64_t embeddedRows, double embeddedSeconds);

}  // namespace qx::bench
