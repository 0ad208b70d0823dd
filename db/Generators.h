#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/Error.h"

namespace qx {

class Statement;
class GeneratorMoves;

// The one way the program reads and moves a generator, of either database. A generator is named as
// the system table keeps it and always quoted (a name may be a word the server reserves); its value is
// read whole, in dialect 3 whatever the database's (dialect 1 cuts it to 32 bits). Every move is noted
// in `moves` when given, from the values the engine returned; a statement that failed once it may have
// drawn leaves the generator's move unknown there, so that nobody takes its value for explained.
class Generators {
public:
    explicit Generators(Statement& st, GeneratorMoves* moves = nullptr) : st_(st), moves_(moves) {}

    // Where it stands, without moving it.
    int64_t Value(const std::string& name);
    // Several at once, a statement per few hundred (an old server takes texts of up to 64 KB).
    std::map<std::string, int64_t> Values(const std::vector<std::string>& names);
    // The same for those the user may use: each one he lacks the right to (USAGE, from Firebird 3) goes
    // to `refused`, with the engine's first refusal in `firstRefusal`. Any other failure is thrown.
    struct Usable {
        std::map<std::string, int64_t> values;
        std::vector<std::string> refused;
        std::optional<Error> firstRefusal;
    };
    Usable UsableValues(const std::vector<std::string>& names);
    // Moves it by `step` (gen_id): the value it is left at.
    int64_t Draw(const std::string& name, int64_t step);
    // Each by its own step, several in one statement: the values they are left at.
    std::map<std::string, int64_t> DrawEach(const std::vector<std::pair<std::string, int64_t>>& steps);
    // Moves it up to `value` when it stands below, never down: where it stands after.
    int64_t RaiseTo(const std::string& name, int64_t value);
    // Moves it to exactly `value`, up or down, by drawing the difference from where it stands, read in
    // the same statement; throws Error when another program's draw put it elsewhere. For a database no
    // other program uses (the working copy).
    int64_t MoveTo(const std::string& name, int64_t value);
    // Runs a statement of the caller's that draws from `name` inside the server (an insert that takes a
    // key a row); when it fails, the generator's move is unknown.
    void Drawing(const std::string& name, const std::function<void()>& statement);

private:
    // Runs a select of generator expressions (dialect 3) and reads its columns; `drawn` names the
    // generators whose moves become unknown when it fails after preparing.
    std::vector<int64_t> Select(const std::string& columns, const std::vector<std::string>& drawn);

    Statement& st_;
    GeneratorMoves* moves_;
};

// The name as a statement of dialect 3 takes it: in double quotes, exactly as the system table keeps it.
std::string QuotedGeneratorName(const std::string& name);

}  // namespace qx
