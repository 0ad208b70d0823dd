#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "db/OtherAttachments.h"
#include "db/GeneratorMoves.h"

namespace qx {

// The old database's generators as the run found them. A generator's value stands outside
// transactions on InterBase (what the clean-up draws outlives the rollback), so the run reads every
// user generator before it changes anything and, at its end, moves back each one its own statements
// moved, where they alone explain its value. Both go through an attachment of their own in dialect 3:
// dialect 1 cuts a generator's value to 32 bits.
class SourceGenerators {
public:
    // Every generator of the database `source` opens that is not the system's, with its value, read
    // in one statement.
    static SourceGenerators Read(ConnectionParams source);

    // A generator that does not stand where the run found it, and why it was left so.
    struct Left {
        enum class Why {
            DrawnByOthers,   // the run raised it, and another program drew from it too: it goes no lower
            MovedByOthers,   // the run never moved it; another program did
            OthersAttached,  // the run raised it; the server shows other programs attached, which may have
                             // drawn from it meanwhile
            DrawFailed,      // a statement of the run that draws from it failed: how far it went is not known
        };
        std::string name;
        int64_t before = 0, now = 0;
        std::optional<int64_t> runLeft;  // where the run's own moves left it, when that is known
        Why why = Why::DrawnByOthers;
    };
    struct Outcome {
        std::vector<std::string> putBack;  // moved back to the value read
        std::vector<Left> left;
        AttachmentsSeen seen;  // who else the server showed attached at the put-back
    };

    // Moves back every generator that stands exactly where `moves`, the run's own, left it, and that
    // no other move can have touched since the value was read. The check and the move go together in
    // one EXECUTE BLOCK where the server takes it (else one statement apart), and a generator drawn by
    // another program between them is moved up again at once. The move draws the difference (gen_id),
    // which no rollback undoes. `ours` is how many attachments to the database are the run's own (this
    // one included): with another attachment shown, nothing is moved.
    Outcome PutBack(ConnectionParams source, const GeneratorMoves& moves, std::size_t ours) const;

    const std::map<std::string, int64_t>& Values() const { return values_; }

private:
    std::map<std::string, int64_t> values_;  // by name as the system table keeps it, blanks trimmed
};

// The generators' values now, by name: for the tests, and the run's own comparison.
std::map<std::string, int64_t> GeneratorValues(ConnectionParams source);
// The same through a statement of an attachment in dialect 3, in its transaction.
std::map<std::string, int64_t> GeneratorValues(Statement& st);

}  // namespace qx
