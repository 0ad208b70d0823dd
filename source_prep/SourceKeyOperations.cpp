#include "source_prep/SourceKeyOperations.h"

#include <fmt/format.h>

#include <cstdint>
#include <limits>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Generators.h"
#include "db/Statement.h"
#include "run/RunContext.h"

namespace qx {

namespace {

// The lines of a statement built from pieces; the server treats line breaks as blanks.
std::string JoinLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

// A key of the old database's INTEGER columns.
int AsKey(const std::string& generator, int64_t value) {
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        throw Error(ToCp1251(fmt::format("Генератор {} базы данных Tarvik 1 стоит на {}: такой ключ не помещается в "
                                         "колонку INTEGER. Пришлите в поддержку этот текст.",
                                         generator, value)));
    return static_cast<int>(value);
}

}  // namespace

void RunCounted(RunContext& run, const std::string& sql) {
    run.sql11.Run(sql);
    run.report.AddCleanup(sql, run.sql11.RowsAffected());
}

void RenumberKey(RunContext& run, const std::string& tableName, const std::string& keyColumn, int oldKey,
                 int firstKey, int freshKey) {
    // Key 1 must leave before key 0 arrives, or the two would end up together under the fresh key.
    RunCounted(run, fmt::format("update {} set {} = {} where {} = {}", tableName, keyColumn, freshKey, keyColumn,
                           firstKey));
    RunCounted(run, fmt::format("update {} set {} = {} where {} = {}", tableName, keyColumn, firstKey, keyColumn, oldKey));
    run.madeByCleanup.Renumbered(tableName, oldKey, firstKey, freshKey);
    if (tableName != "users" && keyColumn == "iduser") {
        RunCounted(run, fmt::format(
            "update {} t set t.iduser = 1 where not exists (select * from users where iduser = t.iduser)",
            tableName));
    }
}

int NextSourceId(RunContext& run, const std::string& generatorName, const std::string& tableName,
                 const std::string& keyColumn) {
    const std::string generator = AsciiUpper(generatorName);
    Generators generators = run.OldDatabaseGenerators();
    const int64_t drawn = generators.Draw(generator, 1);
    if (tableName.empty()) return AsKey(generator, drawn);
    // A generator left below the keys in use would hand out a key that is taken.
    Statement& st = run.sqlTempQX1;
    st.Run(fmt::format("select max({}) from {}", keyColumn, tableName));
    const int64_t highest = st.Eof() ? 0 : st.Column(0).AsInt64();
    st.Close();
    if (drawn > highest) return AsKey(generator, drawn);
    return AsKey(generator, generators.RaiseTo(generator, highest + 1));
}

void MergeReferencePair(RunContext& run, const std::string& childTable, const std::string& childKeyColumn,
                        const std::string& parentTable, const std::string& linkColumn,
                        const std::string& referringTable) {
    run.sql11.Run(fmt::format("select max({}) from {}", childKeyColumn, childTable));
    const int64_t highestChild = run.sql11.Eof() ? 0 : run.sql11.Column(0).AsInt64();

    // The new children must come above the keys in use. A generator that stands above them (a
    // rolled-back insert, a deleted top row) stays there: moved down, it would hand out again keys that
    // another program attached to the old database may hold.
    const std::string generator = AsciiUpper(childKeyColumn);
    Generators generators = run.OldDatabaseGenerators();
    const int64_t from = generators.RaiseTo(generator, highestChild);

    generators.Drawing(generator, [&] {
        RunCounted(run, JoinLines({
            fmt::format("insert into {}", childTable),
            fmt::format("({}, {}, {})", childKeyColumn, linkColumn, childTable),
            fmt::format("select gen_id({}, 1), {}, '{}'", childKeyColumn, linkColumn, ToCp1251("не указано")),
            fmt::format("from {}", referringTable),
            fmt::format("where {} in (select {} from {}) and {} = 0", linkColumn, linkColumn, parentTable,
                        childKeyColumn),
            fmt::format("group by {}", linkColumn),
        }));
    });
    const int64_t added = run.sql11.RowsAffected();
    if (added <= 0) return;
    // The insert drew one key a row: they are the keys above where the generator stood, and only when
    // they run on without a gap did nobody else draw meanwhile.
    Statement& st = run.sqlTempQX1;
    st.Run(fmt::format("select min({0}), max({0}) from {1} where {0} > {2}", childKeyColumn, childTable, from));
    const int64_t lowest = st.Column(0).AsInt64(), highest = st.Column(1).AsInt64();
    st.Close();
    run.sourceGeneratorMoves.Moved(generator, from, highest, lowest == from + 1 && highest == from + added);
    run.madeByCleanup.Add(childTable, lowest, highest,
                          ToCp1251(fmt::format("запись «не указано» таблицы {}: конвертация добавила её для записей "
                                               "таблицы {}, у которых указан {}, а {} = 0",
                                               childTable, referringTable, linkColumn, childKeyColumn)));

    RunCounted(run, JoinLines({
        fmt::format("update {} c", referringTable),
        fmt::format("set c.{} = (select max({}) from {} where {} = c.{})", childKeyColumn, childKeyColumn,
                    childTable, linkColumn, linkColumn),
        fmt::format("where c.{} <> 0 and c.{} = 0", linkColumn, childKeyColumn),
    }));
}

}  // namespace qx
