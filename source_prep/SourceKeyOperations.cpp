#include "source_prep/SourceKeyOperations.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

#include "db/AsciiCase.h"
#include "db/Encoding.h"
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

// Draws `step` from an old generator (step 0 only looks) and notes the move. Left open on purpose:
// the next use of the statement closes it.
int64_t Draw(RunContext& run, const std::string& generator, int64_t step) {
    Statement& st = run.sqlTempQX1;
    st.Run(fmt::format("select gen_id({}, {}) from rdb$database", generator, step));
    const int64_t value = st.Column(0).AsInt64();
    run.sourceGeneratorMoves.Moved(AsciiUpper(generator), value - step, value);
    return value;
}

// Sets an old generator by drawing the difference from where the run knows it stands. Unlike SET
// GENERATOR this needs no right beyond drawing, no rollback undoes it (Firebird 3 would undo a SET
// with the run's transaction, over the draws of others since), and the value it returns says
// whether another program drew in between.
int64_t SetTo(RunContext& run, const std::string& generator, int64_t value) {
    const std::optional<int64_t> known = run.sourceGeneratorMoves.Last(AsciiUpper(generator));
    const int64_t from = known ? *known : Draw(run, generator, 0);
    return Draw(run, generator, value - from);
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
    if (tableName != "users" && keyColumn == "iduser") {
        RunCounted(run, fmt::format(
            "update {} t set t.iduser = 1 where not exists (select * from users where iduser = t.iduser)",
            tableName));
    }
}

int NextSourceId(RunContext& run, const std::string& generatorName, const std::string& tableName,
                 const std::string& keyColumn) {
    const int drawn = static_cast<int>(Draw(run, generatorName, 1));
    if (tableName.empty()) return drawn;
    // A generator left below the keys in use would hand out a key that is taken. Left open on purpose.
    Statement& st = run.sqlTempQX1;
    st.Run(fmt::format("select max({}) from {}", keyColumn, tableName));
    const int highest = st.Eof() ? 0 : st.Column(0).AsInteger();
    if (drawn > highest) return drawn;
    return static_cast<int>(SetTo(run, generatorName, int64_t{highest} + 1));
}

void MergeReferencePair(RunContext& run, const std::string& childTable, const std::string& childKeyColumn,
                        const std::string& parentTable, const std::string& linkColumn,
                        const std::string& referringTable) {
    run.sql11.Run(fmt::format("select max({}) from {}", childKeyColumn, childTable));
    const int highestChild = run.sql11.Eof() ? 0 : run.sql11.Column(0).AsInteger();

    // The generator may stand below the keys in use; the new children must come above them.
    SetTo(run, childKeyColumn, highestChild);

    RunCounted(run, JoinLines({
        fmt::format("insert into {}", childTable),
        fmt::format("({}, {}, {})", childKeyColumn, linkColumn, childTable),
        fmt::format("select gen_id({}, 1), {}, '{}'", childKeyColumn, linkColumn, ToCp1251("не указано")),
        fmt::format("from {}", referringTable),
        fmt::format("where {} in (select {} from {}) and {} = 0", linkColumn, linkColumn, parentTable,
                    childKeyColumn),
        fmt::format("group by {}", linkColumn),
    }));
    const int64_t added = run.sql11.RowsAffected();
    if (added <= 0) return;
    // The insert drew one key a row: they are the keys above the highest, and only when they run on
    // without a gap did nobody else draw meanwhile.
    Statement& st = run.sqlTempQX1;
    st.Run(fmt::format("select min({0}), max({0}) from {1} where {0} > {2}", childKeyColumn, childTable, highestChild));
    const int64_t lowest = st.Column(0).AsInt64(), highest = st.Column(1).AsInt64();
    st.Close();
    run.sourceGeneratorMoves.Moved(AsciiUpper(childKeyColumn), lowest - 1, highest,
                               lowest == int64_t{highestChild} + 1 && highest == int64_t{highestChild} + added);

    RunCounted(run, JoinLines({
        fmt::format("update {} c", referringTable),
        fmt::format("set c.{} = (select max({}) from {} where {} = c.{})", childKeyColumn, childKeyColumn,
                    childTable, linkColumn, linkColumn),
        fmt::format("where c.{} <> 0 and c.{} = 0", linkColumn, childKeyColumn),
    }));
}

}  // namespace qx
