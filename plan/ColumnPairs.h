#pragma once
#include <span>

#include "run/RunContext.h"

namespace qx {

// One entry of a step's column map: the source column read and the target column written.
struct ColumnPair {
    const char* source;
    const char* target;
};

// Replaces the run's column map with the pairs, in their order (which is the insert's column order).
inline void SetColumns(RunContext& run, std::span<const ColumnPair> pairs) {
    run.columns.Clear();
    for (const ColumnPair& p : pairs) run.columns.Add(p.source, p.target);
}

}  // namespace qx
