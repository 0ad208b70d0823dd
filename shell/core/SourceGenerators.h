#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/Connection.h"

namespace qx {

// The old database's generators as the run found them. A generator's value stands outside
// transactions on InterBase (what the clean-up draws or sets outlives the rollback), so the run reads
// every user generator before it changes anything and, at its end, puts back each one that moved.
// Both go through an attachment of their own in dialect 3: dialect 1 cuts a generator's value to
// 32 bits, and its SET GENERATOR takes no larger one.
class SourceGenerators {
public:
    // Every generator of the database `source` opens that is not the system's, with its value, read
    // in one statement.
    static SourceGenerators Read(ConnectionParams source);

    // Moves every generator whose value changed back to the value read, by drawing the difference
    // (gen_id), which no rollback undoes on any server: Firebird 3 undoes a SET GENERATOR with the
    // transaction it ran in, and takes none on a dialect 1 database through dialect 3. Returns the
    // names of those put back. `ours` is how many attachments to the database are the run's own
    // (this one included): with another program attached, which may have drawn keys since, nothing
    // is moved and Error says so.
    std::vector<std::string> PutBack(ConnectionParams source, size_t ours) const;

    const std::map<std::string, int64_t>& Values() const { return values_; }

private:
    std::map<std::string, int64_t> values_;  // by name as the system table keeps it, blanks trimmed
};

// The generators' values now, by name: for the tests, and the run's own comparison.
std::map<std::string, int64_t> GeneratorValues(ConnectionParams source);

}  // namespace qx
