#include "shell/core/SourceGenerators.h"

#include <fmt/format.h>

#include <algorithm>

#include "db/Generators.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx {

namespace {

// Generators an EXECUTE BLOCK puts back at most; each takes about four lines.
constexpr size_t kPerBlock = 100;

ConnectionParams InDialect3(ConnectionParams params) {
    params.dialect = 3;
    params.keepsDialect = true;
    return params;
}

std::vector<std::string> GeneratorNames(Statement& st) {
    std::vector<std::string> names;
    for (st.Run("select rdb$generator_name from rdb$generators "
                "where rdb$system_flag is null or rdb$system_flag = 0");
         !st.Eof(); st.Next()) {
        std::string name = st.Column(0).AsText();
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(std::move(name));
    }
    st.Close();
    return names;
}

// A generator to move back from where the run left it.
struct MoveBack {
    std::string name;
    int64_t from = 0, to = 0;
};

// Each generator still at `from` goes to `to`, checked and moved inside the server, and up again at
// once should another program have drawn between the two. (No variable holds a value: a dialect 1
// database takes no BIGINT declared, even through dialect 3.)
void MoveBackInBlocks(Statement& st, const std::vector<MoveBack>& moves) {
    for (size_t first = 0; first < moves.size(); first += kPerBlock) {
        const size_t count = std::min(kPerBlock, moves.size() - first);
        std::string body;
        for (size_t i = 0; i < count; ++i) {
            const MoveBack& r = moves[first + i];
            body += fmt::format(
                "  if (gen_id({0}, 0) = {1}) then\n"
                "    if (gen_id({0}, {2}) <> {3}) then\n"
                "      if (gen_id({0}, {4}) is null) then begin end\n",
                QuotedGeneratorName(r.name), r.from, r.to - r.from, r.to, r.from - r.to);
        }
        st.Run("execute block as begin\n" + body + "end");
    }
}

// The same where the server has no EXECUTE BLOCK: the values were read just before, the moves go in
// one statement, and a move that did not land exactly is undone by the next.
void MoveBackByStatements(Statement& st, const std::vector<MoveBack>& moves) {
    Generators generators(st);
    std::vector<std::pair<std::string, int64_t>> back;
    std::map<std::string, const MoveBack*> byName;
    for (const MoveBack& r : moves) {
        back.emplace_back(r.name, r.to - r.from);
        byName[r.name] = &r;
    }
    std::vector<std::pair<std::string, int64_t>> undo;
    for (const auto& [name, value] : generators.DrawEach(back))
        if (value != byName.at(name)->to) undo.emplace_back(name, byName.at(name)->from - byName.at(name)->to);
    generators.DrawEach(undo);
}

// Did the run's own statements move it (not only read it)? Its moves only ever raise an old generator.
bool MovedByTheRun(const GeneratorMoves::Span& span) { return span.failed || span.last != span.first; }

}  // namespace

std::map<std::string, int64_t> GeneratorValues(Statement& st) {
    // One the user may not use is one the run cannot draw from either (its checks say so): it is left
    // out, and nothing is put back there.
    return Generators(st).UsableValues(GeneratorNames(st)).values;
}

std::map<std::string, int64_t> GeneratorValues(ConnectionParams source) {
    Connection db(InDialect3(std::move(source)));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::map<std::string, int64_t> values = GeneratorValues(st);
    tr.Rollback();
    db.Close();
    return values;
}

SourceGenerators SourceGenerators::Read(ConnectionParams source) {
    SourceGenerators generators;
    generators.values_ = GeneratorValues(std::move(source));
    return generators;
}

SourceGenerators::Outcome SourceGenerators::PutBack(ConnectionParams source, const GeneratorMoves& moves,
                                                    std::size_t ours) const {
    Connection db(InDialect3(std::move(source)));
    db.Open();
    Outcome outcome;
    outcome.seen = OtherAttachments(db, ours);
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::vector<std::string> names;
    for (const auto& [name, value] : values_) names.push_back(name);
    const std::map<std::string, int64_t> now = Generators(st).Values(names);

    // Every generator not where the run found it is left, unless the run's own moves explain it and it
    // goes back; one that would not go back stays left as drawn from by another program.
    std::vector<MoveBack> goingBack;
    std::map<std::string, Left> left;
    for (const auto& [name, before] : values_) {
        const int64_t value = now.at(name);
        if (value == before) continue;
        const auto moved = moves.Spans().find(name);
        if (moved == moves.Spans().end() || !MovedByTheRun(moved->second)) {
            left[name] = {name, before, value, std::nullopt, Left::Why::MovedByOthers};
            continue;
        }
        const GeneratorMoves::Span& span = moved->second;
        const std::optional<int64_t> runLeft = moves.Last(name);
        if (span.failed) {
            left[name] = {name, before, value, runLeft, Left::Why::DrawFailed};
            continue;
        }
        const bool others = outcome.seen.others > 0;
        left[name] = {name, before, value, runLeft, others ? Left::Why::OthersAttached : Left::Why::DrawnByOthers};
        if (!others && span.unbroken && span.first == before && span.last == value)
            goingBack.push_back({name, value, before});
    }
    if (db.Profile().TakesExecuteBlock())
        MoveBackInBlocks(st, goingBack);
    else
        MoveBackByStatements(st, goingBack);
    std::vector<std::string> returned;
    for (const MoveBack& r : goingBack) returned.push_back(r.name);
    for (const auto& [name, value] : Generators(st).Values(returned)) {
        if (value == values_.at(name)) {
            outcome.putBack.push_back(name);
            left.erase(name);
        } else {
            left.at(name).now = value;
        }
    }
    tr.Commit();
    db.Close();
    for (auto& [name, l] : left) outcome.left.push_back(std::move(l));
    return outcome;
}

}  // namespace qx
