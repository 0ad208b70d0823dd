/*
 * Reads and moves generators by selecting gen_id expressions from the one-row table rdb$database.
 * Reading is drawing with step 0, so Value, Values and RaiseTo all go through DrawEach, which
 * batches the expressions and hands them to Select; MoveTo builds its own pair of expressions for
 * Select. Moves are noted from the returned values, and a failure after preparing leaves them
 * marked unknown.
 */
#include "db/Generators.h"

#include <fmt/format.h>

#include <algorithm>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/FailureCause.h"
#include "db/GeneratorMoves.h"
#include "db/Statement.h"

namespace qx {

namespace {

// Generators one statement reads at most: an old server takes statement texts of up to 64 KB.
constexpr size_t kPerStatement = 500;

std::string GenId(const std::string& name, int64_t step) {
    return fmt::format("gen_id({}, {})", QuotedGeneratorName(name), step);
}

}  // namespace

std::string QuotedGeneratorName(const std::string& name) {
    std::string quoted = "\"";
    // A quote inside the name is doubled, or it would end the identifier early: a"b becomes
    // "a""b".
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::vector<int64_t> Generators::Select(const std::string& columns, const std::vector<std::string>& drawn) {
    TextOptions options;
    options.dialect = 3;
    st_.SetText("select " + columns + " from rdb$database", options);
    st_.Prepare();  // a text the server refuses (no such generator, no right to it) draws nothing
    std::vector<int64_t> values;
    try {
        st_.Execute();
        for (int i = 0; i < st_.ColumnCount(); ++i) values.push_back(st_.Column(i).AsInt64());
        st_.Close();
    } catch (...) {
        // The server may have drawn before the failure, and generators do not roll back, so the
        // names are marked before the error goes on.
        if (moves_)
            for (const std::string& name : drawn) moves_->MovedUnknown(name);
        throw;
    }
    return values;
}

int64_t Generators::Value(const std::string& name) { return Draw(name, 0); }

std::map<std::string, int64_t> Generators::Values(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, int64_t>> steps;
    for (const std::string& name : names) steps.emplace_back(name, 0);
    return DrawEach(steps);
}

Generators::Usable Generators::UsableValues(const std::vector<std::string>& names) {
    Usable usable;
    try {
        usable.values = Values(names);  // one statement where every right is there
        return usable;
    } catch (const Error& e) {
        // One missing right fails the whole statement, so the names are then read one by one.
        // Values are assigned just on full success, so this starts with an empty map.
        if (CauseOf(e) != FailureCause::Privilege) throw;
    }
    for (const std::string& name : names) {
        try {
            usable.values[name] = Value(name);
        } catch (const Error& e) {
            if (CauseOf(e) != FailureCause::Privilege) throw;
            if (!usable.firstRefusal) usable.firstRefusal = e;
            usable.refused.push_back(name);
        }
    }
    return usable;
}

int64_t Generators::Draw(const std::string& name, int64_t step) { return DrawEach({{name, step}}).at(name); }

std::map<std::string, int64_t> Generators::DrawEach(const std::vector<std::pair<std::string, int64_t>>& steps) {
    std::map<std::string, int64_t> values;
    for (size_t first = 0; first < steps.size(); first += kPerStatement) {
        const size_t count = std::min(kPerStatement, steps.size() - first);
        std::string columns;
        std::vector<std::string> drawn;
        for (size_t i = first; i < first + count; ++i) {
            columns += (columns.empty() ? "" : ", ") + GenId(steps[i].first, steps[i].second);
            // A read of step 0 cannot move the generator, so its failure leaves nothing unknown.
            if (steps[i].second != 0) drawn.push_back(steps[i].first);
        }
        const std::vector<int64_t> got = Select(columns, drawn);
        for (size_t i = 0; i < count; ++i) {
            const auto& [name, step] = steps[first + i];
            values[name] = got[i];
            // Step 5 returning 105 is noted as 100 to 105. A read is noted too, as 105 to 105,
            // which breaks the span if the last noted value was another.
            if (moves_) moves_->Moved(name, got[i] - step, got[i]);
        }
    }
    return values;
}

int64_t Generators::RaiseTo(const std::string& name, int64_t value) {
    const int64_t now = Value(name);
    if (now >= value) return now;
    // Should another program draw between the two statements, the draw ends above `value`: still up.
    return Draw(name, value - now);
}

int64_t Generators::MoveTo(const std::string& name, int64_t value) {
    const std::string quoted = QuotedGeneratorName(name);
    // With the generator at 40 and value 100, the first column gives 40 and the second draws 60 to
    // give 100.
    const std::vector<int64_t> got =
        Select(fmt::format("gen_id({0}, 0), gen_id({0}, {1} - gen_id({0}, 0))", quoted, value), {name});
    // Noted before the check below throws, so that the real end position is kept.
    if (moves_) moves_->Moved(name, got[0], got[1], got[1] == value);
    if (got[1] != value)
        throw Error(ToCp1251(fmt::format("Генератор {} встал на {} вместо {}: из него брала ключи другая программа.",
                                         name, got[1], value)),
                    {}, st_.Database().Name());
    return got[1];
}

void Generators::Drawing(const std::string& name, const std::function<void()>& statement) {
    try {
        statement();
    } catch (...) {
        if (moves_) moves_->MovedUnknown(name);
        throw;
    }
}

}  // namespace qx
