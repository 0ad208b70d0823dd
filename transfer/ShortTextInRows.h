#pragma once
#include <string>

namespace qx {

struct RunContext;
class Statement;

// Gives `source` a copy's select. Where the server casts blobs to text, the select is wrapped so that
// its text blobs up to `bytes` long come inside its rows instead of by a blob read each through a round
// trip of their own; longer ones are read as before, and readers see the same columns and values. A
// wrapped select the server will not prepare (a column named with a word it reserves) is read plainly,
// for the rest of the run.
void SetCopySelect(RunContext& run, Statement& source, const std::string& select, int bytes);

}  // namespace qx
