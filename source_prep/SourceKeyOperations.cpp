#include "source_prep/SourceKeyOperations.h"

#include <fmt/format.h>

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
    // Left open on purpose: the next use of the statement closes it.
    Statement& st = run.sqlTempQX1;
    st.Run(fmt::format("select gen_id({}, 1) from rdb$database", generatorName));
    const int drawn = st.Eof() ? 0 : st.Column(0).AsInteger();
    if (tableName.empty()) return drawn;
    // A generator left below the keys in use would hand out a key that is taken.
    st.Run(fmt::format("select max({}) from {}", keyColumn, tableName));
    const int highest = st.Eof() ? 0 : st.Column(0).AsInteger();
    if (drawn > highest) return drawn;
    st.Run(fmt::format("SET GENERATOR {} TO {}", generatorName, highest));
    st.Run(fmt::format("select gen_id({}, 1) from rdb$database", generatorName));
    return st.Eof() ? 0 : st.Column(0).AsInteger();
}

void MergeReferencePair(RunContext& run, const std::string& childTable, const std::string& childKeyColumn,
                        const std::string& parentTable, const std::string& linkColumn,
                        const std::string& referringTable) {
    run.sql11.Run(fmt::format("select max({}) from {}", childKeyColumn, childTable));
    const int highestChild = run.sql11.Eof() ? 0 : run.sql11.Column(0).AsInteger();

    // The generator may stand below the keys in use; the new children must come above them.
    run.sql11.Run(fmt::format("SET GENERATOR {} TO {}", childKeyColumn, highestChild));

    RunCounted(run, JoinLines({
        fmt::format("insert into {}", childTable),
        fmt::format("({}, {}, {})", childKeyColumn, linkColumn, childTable),
        fmt::format("select gen_id({}, 1), {}, '{}'", childKeyColumn, linkColumn, ToCp1251("не указано")),
        fmt::format("from {}", referringTable),
        fmt::format("where {} in (select {} from {}) and {} = 0", linkColumn, linkColumn, parentTable,
                    childKeyColumn),
        fmt::format("group by {}", linkColumn),
    }));
    if (run.sql11.RowsAffected() <= 0) return;

    RunCounted(run, JoinLines({
        fmt::format("update {} c", referringTable),
        fmt::format("set c.{} = (select max({}) from {} where {} = c.{})", childKeyColumn, childKeyColumn,
                    childTable, linkColumn, linkColumn),
        fmt::format("where c.{} <> 0 and c.{} = 0", linkColumn, childKeyColumn),
    }));
}

}  // namespace qx
