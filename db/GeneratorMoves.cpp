#include "db/GeneratorMoves.h"

namespace qx {

void GeneratorMoves::Moved(const std::string& generator, int64_t from, int64_t to, bool alone) {
    const auto [at, first] = spans_.try_emplace(generator, Span{from, to, alone});
    if (first) return;
    Span& span = at->second;
    span.unbroken = span.unbroken && alone && span.lastKnown && from == span.last;
    span.lastKnown = true;
    span.last = to;
}

void GeneratorMoves::MovedUnknown(const std::string& generator) {
    // A first move unknown: where it started is known only from the values read before the run.
    Span& span = spans_[generator];
    span.unbroken = false;
    span.failed = true;
    span.lastKnown = false;
}

std::optional<int64_t> GeneratorMoves::Last(const std::string& generator) const {
    const auto at = spans_.find(generator);
    if (at == spans_.end() || !at->second.lastKnown) return std::nullopt;
    return at->second.last;
}

}  // namespace qx
