#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace qx {

// How far one program's own statements moved each generator of a database. What a generator gives
// stands outside transactions, so at its end the run moves back only what these moves explain. Each
// move is known by the values the engine returned (a draw of `step` that gave v moved the generator
// from v - step to v), so a move that does not start where the previous one on that generator ended
// shows that another program drew in between.
class GeneratorMoves {
public:
    // Where the moves took one generator.
    struct Span {
        int64_t first = 0;     // where it stood before the first move
        int64_t last = 0;      // where the last move left it
        bool unbroken = true;  // every move started where the one before ended, with no other draw inside
        bool failed = false;   // a statement that draws from it failed: how far that one moved it is not known
        bool lastKnown = true;  // `last` is where the last move left it (not so after a failed statement)
    };

    // `generator` (its name as the system table keeps it) went from `from` to `to`; `alone` when nothing
    // else can have drawn from it inside that move.
    void Moved(const std::string& generator, int64_t from, int64_t to, bool alone = true);
    // A statement that draws from `generator` failed: it may have drawn, and nobody knows how far.
    void MovedUnknown(const std::string& generator);
    // Where the last move left it; nothing when it was never moved or its last move is not known.
    std::optional<int64_t> Last(const std::string& generator) const;
    const std::map<std::string, Span>& Spans() const { return spans_; }

private:
    std::map<std::string, Span> spans_;
};

}  // namespace qx
