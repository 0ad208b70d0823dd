#include "shell/core/SourceGenerators.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx {

namespace {

// Generators a statement reads at most: an old server takes statement texts of up to 64 KB.
constexpr size_t kPerStatement = 500;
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

// Runs gen_id(G, step(G)) for every name, a statement per kPerStatement of them, and hands each
// generator's new value to `got`, in the order of `names`.
void DrawEach(Statement& st, const std::vector<std::string>& names,
              const std::function<int64_t(const std::string&)>& step,
              const std::function<void(const std::string&, int64_t)>& got) {
    for (size_t first = 0; first < names.size(); first += kPerStatement) {
        const size_t count = std::min(kPerStatement, names.size() - first);
        std::string text = "select ";
        for (size_t i = 0; i < count; ++i)
            text += (i == 0 ? "" : ", ") +
                    fmt::format("gen_id({}, {})", QuotedName(names[first + i]), step(names[first + i]));
        st.Run(text + " from rdb$database");
        for (size_t i = 0; i < count; ++i) got(names[first + i], st.Column(static_cast<int>(i)).AsInt64());
        st.Close();
    }
}

std::map<std::string, int64_t> ValuesOf(Statement& st, const std::vector<std::string>& names) {
    std::map<std::string, int64_t> values;
    DrawEach(st, names, [](const std::string&) { return int64_t{0}; },
             [&](const std::string& name, int64_t value) { values[name] = value; });
    return values;
}

// A generator to move back from where the run left it.
struct Return {
    std::string name;
    int64_t from = 0, to = 0;
};

// Each generator still at `from` goes to `to`, checked and moved inside the server, and up again at
// once should another program have drawn between the two. (No variable holds a value: a dialect 1
// database takes no BIGINT declared, even through dialect 3.)
void ReturnInBlocks(Statement& st, const std::vector<Return>& returns) {
    for (size_t first = 0; first < returns.size(); first += kPerBlock) {
        const size_t count = std::min(kPerBlock, returns.size() - first);
        std::string body;
        for (size_t i = 0; i < count; ++i) {
            const Return& r = returns[first + i];
            body += fmt::format(
                "  if (gen_id({0}, 0) = {1}) then\n"
                "    if (gen_id({0}, {2}) <> {3}) then\n"
                "      if (gen_id({0}, {4}) is null) then begin end\n",
                QuotedName(r.name), r.from, r.to - r.from, r.to, r.from - r.to);
        }
        st.Run("execute block as begin\n" + body + "end");
    }
}

// The same where the server has no EXECUTE BLOCK: the values were read just before, the moves go in
// one statement, and a move that did not land exactly is undone by the next.
void ReturnByStatements(Statement& st, const std::vector<Return>& returns) {
    std::map<std::string, Return> byName;
    std::vector<std::string> names;
    for (const Return& r : returns) {
        byName[r.name] = r;
        names.push_back(r.name);
    }
    std::vector<std::string> missed;
    DrawEach(
        st, names, [&](const std::string& name) { return byName[name].to - byName[name].from; },
        [&](const std::string& name, int64_t value) {
            if (value != byName[name].to) missed.push_back(name);
        });
    DrawEach(
        st, missed, [&](const std::string& name) { return byName[name].from - byName[name].to; },
        [](const std::string&, int64_t) {});
}

}  // namespace

std::string QuotedName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::map<std::string, int64_t> GeneratorValues(Statement& st) { return ValuesOf(st, GeneratorNames(st)); }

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

SourceGenerators::Outcome SourceGenerators::PutBack(ConnectionParams source, const SourceGeneratorMoves& moves,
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
    const std::map<std::string, int64_t> now = ValuesOf(st, names);

    // Every generator not where the run found it is left, unless the run's own moves explain it and it
    // goes back; one that would not go back stays left as drawn from by another program.
    std::vector<Return> returns;
    std::map<std::string, Left> left;
    for (const auto& [name, before] : values_) {
        const int64_t value = now.at(name);
        const auto moved = moves.Spans().find(name);
        if (moved == moves.Spans().end()) {
            if (value != before) left[name] = {name, before, value, std::nullopt, Left::Why::MovedByOthers};
            continue;
        }
        if (value == before) continue;
        const SourceGeneratorMoves::Span& span = moved->second;
        const bool others = outcome.seen.others > 0;
        left[name] = {name, before, value, span.last, others ? Left::Why::OthersAttached : Left::Why::DrawnByOthers};
        if (!others && span.unbroken && span.first == before && span.last == value)
            returns.push_back({name, value, before});
    }
    if (db.Profile().TakesExecuteBlock())
        ReturnInBlocks(st, returns);
    else
        ReturnByStatements(st, returns);
    std::vector<std::string> returned;
    for (const Return& r : returns) returned.push_back(r.name);
    for (const auto& [name, value] : ValuesOf(st, returned)) {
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
