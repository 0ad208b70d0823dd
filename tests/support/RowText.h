#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qx {
class Statement;
}  // namespace qx

namespace qx::test {

// How every test writes a NULL in the rows it expects.
inline constexpr std::string_view kNull = "<null>";

// The statement's current row, each column read as text (Windows-1251 bytes), NULL as kNull.
std::vector<std::string> RowText(Statement& st);

// Every row of a query, run on the statement and closed again.
std::vector<std::vector<std::string>> QueryRows(Statement& st, std::string_view sql);

// The columns of a row joined by "|".
std::string Joined(const std::vector<std::string>& row);

}  // namespace qx::test
