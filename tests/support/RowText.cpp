/*
 * Turns query results into strings for tests to compare: QueryRows drives the cursor and passes
 * each current row to RowText, while Joined flattens a finished row.
 */
#include "support/RowText.h"

#include "db/Statement.h"

namespace qx::test {

std::vector<std::string> RowText(Statement& st) {
    std::vector<std::string> row;
    const int columns = st.ColumnCount();
    for (int i = 0; i < columns; ++i) {
        Field f = st.Column(i);
        // NULL is tested first, so it stays distinct from an empty string.
        row.push_back(f.IsNull() ? std::string(kNull) : f.AsText());
    }
    return row;
}

std::vector<std::vector<std::string>> QueryRows(Statement& st, std::string_view sql) {
    std::vector<std::vector<std::string>> rows;
    for (st.Run(std::string(sql)); !st.Eof(); st.Next()) rows.push_back(RowText(st));
    st.Close();
    return rows;
}

std::string Joined(const std::vector<std::string>& row) {
    std::string text;
    // {"a", "b"} gives "a|b"; an empty row gives an empty text.
    for (size_t i = 0; i < row.size(); ++i) text += (i > 0 ? "|" : "") + row[i];
    return text;
}

}  // namespace qx::test
