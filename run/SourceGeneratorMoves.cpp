/*
 * Each generator gets one span: its first move fixes the start, later ones only shift the end and
 * may clear the unbroken flag.
 */
#include "run/SourceGeneratorMoves.h"

namespace qx {

void SourceGeneratorMoves::Moved(const std::string& generator, int64_t from, int64_t to, bool alone) {
    const auto [at, first] = spans_.try_emplace(generator, Span{from, to, alone});
    if (first) return;
    Span& span = at->second;
    // Once false it stays false: after a move 5 to 8, one starting at 10 clears it.
    span.unbroken = span.unbroken && alone && from == span.last;
    span.last = to;
}

std::optional<int64_t> SourceGeneratorMoves::Last(const std::string& generator) const {
    const auto at = spans_.find(generator);
    if (at == spans_.end()) return std::nullopt;
    return at->second.last;
}

}  // namespace qx
