/*
 * Asks the database itself whether a value, a condition or a key would be refused, using selects
 * that write nothing.
 */
#include "transfer/RefusalProbes.h"

#include <fmt/format.h>

#include "db/Error.h"
#include "db/Statement.h"

namespace qx {

bool TakesAsType(Statement& st, const DeclaredColumn& column, const Variant& value) {
    st.SetText("select cast(:V as " + column.TypeName() + ") from rdb$database");
    st.Param("V").SetVariant(value);
    // A value that does not fit the type makes the cast fail, and that error is the answer.
    try {
        st.Execute();
    } catch (const Error&) {
        return false;
    }
    st.Close();
    return true;
}

bool BreaksCondition(Statement& st, const std::string& condition, const std::function<void(Statement&)>& bind) {
    // A condition that comes out as NULL returns no row and so counts as kept, as SQL checks do.
    // It needs its own parentheses, or NOT would cover only its first part.
    st.SetText("select 1 from rdb$database where not " + condition);
    bind(st);
    st.Execute();
    const bool broken = !st.Eof();
    st.Close();
    return broken;
}

bool HoldsRow(Statement& st, const std::string& table, const std::vector<std::string>& columns,
              const std::vector<Variant>& values) {
    std::string where;
    // Columns A and B give "A = :V0 and B = :V1". A NULL value equals nothing, so it finds no row.
    for (size_t i = 0; i < columns.size(); ++i)
        where += fmt::format("{}{} = :V{}", i == 0 ? "" : " and ", columns[i], i);
    st.SetText("select count(*) from " + table + " where " + where);
    for (size_t i = 0; i < columns.size(); ++i) st.Param(fmt::format("V{}", i)).SetVariant(values[i]);
    st.Execute();
    const bool held = st.Column(0).AsInt64() > 0;
    st.Close();
    return held;
}

}  // namespace qx
