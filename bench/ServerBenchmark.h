#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "bench/PristineCopies.h"
#include "bench/TargetDigests.h"

namespace qx::bench {

// What the server part is compared with: the embedded conversion of the same sample.
struct EmbeddedReference {
    int64_t rows = 0;
    double seconds = 0;
    std::optional<TableDigests> digests;  // only when digests are asked for
};

// The sample's databases as first made, known by their original paths.
struct PristineSample {
    const PristineCopies& copies;
    std::filesystem::path source, target;
};

// The conversion measured through one private Firebird server on 127.0.0.1, each run on fresh copies of
// the sample in a folder of its own under `folder`/server (which must not be there yet): with the profile
// the run takes from the server's answer, with the InterBase 6 profile forced (and embedded with that
// profile, its own reference), and the raw pump of the same rows through the same server. Prints per phase rows, seconds, rows/s and TCP segments per row,
// the ratios to the embedded run and to the pump, with `digest` each server target's digest compared
// with the embedded one's, and summary lines. Returns 0, or 1 when the pump did not move the rows the
// conversion wrote or a digest differs.
int RunServerPart(const std::filesystem::path& folder, const PristineSample& sample, int repeat, bool digest,
                  const EmbeddedReference& embedded);

}  // namespace qx::bench
