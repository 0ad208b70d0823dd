#include "shell/core/SourceGenerators.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx {

namespace {

// Generators a statement reads at most: an old server takes statement texts of up to 64 KB.
constexpr size_t kPerStatement = 500;

ConnectionParams InDialect3(ConnectionParams params) {
    params.dialect = 3;
    params.keepsDialect = true;
    return params;
}

// A name exactly as the system table keeps it: as it is when plain, as every dialect 1 database has
// them, quoted otherwise.
std::string Quoted(const std::string& name) {
    if (IsPlainUpperName(name)) return name;
    std::string quoted = "\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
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
            text += (i == 0 ? "" : ", ") + fmt::format("gen_id({}, {})", Quoted(names[first + i]), step(names[first + i]));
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

}  // namespace

std::map<std::string, int64_t> GeneratorValues(ConnectionParams source) {
    Connection db(InDialect3(std::move(source)));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::map<std::string, int64_t> values = ValuesOf(st, GeneratorNames(st));
    tr.Rollback();
    db.Close();
    return values;
}

SourceGenerators SourceGenerators::Read(ConnectionParams source) {
    SourceGenerators generators;
    generators.values_ = GeneratorValues(std::move(source));
    return generators;
}

std::vector<std::string> SourceGenerators::PutBack(ConnectionParams source, size_t ours) const {
    Connection db(InDialect3(std::move(source)));
    db.Open();
    if (db.AttachedUserNames().size() > ours)
        throw Error(ToCp1251("к базе данных подключены другие программы, которые могли взять из генераторов ключи"));
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::vector<std::string> names;
    for (const auto& [name, value] : values_) names.push_back(name);
    const std::map<std::string, int64_t> now = ValuesOf(st, names);
    std::vector<std::string> moved;
    for (const auto& [name, value] : values_)
        if (now.at(name) != value) moved.push_back(name);
    DrawEach(
        st, moved, [&](const std::string& name) { return values_.at(name) - now.at(name); },
        [&](const std::string& name, int64_t got) {
            if (got != values_.at(name))
                throw Error(ToCp1251(fmt::format("генератор {} получил значение {} вместо {}", name, got,
                                                 values_.at(name))));
        });
    tr.Commit();
    db.Close();
    return moved;
}

}  // namespace qx
