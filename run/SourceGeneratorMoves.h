#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qx {

// How far the run's own statements moved each generator of the old database. What a generator gives
// stands outside transactions, so at its end the run moves back only what these moves explain. Each
// move is known by the values the engine returned (a draw of `step` that gave v moved the generator
// from v - step to v), so a move that does not start where the run's previous one on that generator
// ended shows that another program drew in between.
class SourceGeneratorMoves {
public:
    // Where the run's moves took one generator.
    struct Span {
        int64_t first = 0;     // where it stood before the run's first move
        int64_t last = 0;      // where the run's last move left it
        bool unbroken = true;  // every move started where the one before ended, with no other draw inside
    };

    // The run moved `generator` (its name as the system table keeps it) from `from` to `to`; `alone`
    // when nothing else can have drawn from it inside that move.
    void Moved(const std::string& generator, int64_t from, int64_t to, bool alone = true);
    // Where the run's last move left it; nothing when the run has not moved it.
    std::optional<int64_t> Last(const std::string& generator) const;
    const std::map<std::string, Span>& Spans() const { return spans_; }

private:
    std::map<std::string, Span> spans_;
};

}  // namespace qx
