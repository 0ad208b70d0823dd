/*
 * Loads rows through one prepared insert per table, with all the inserts sharing a single
 * transaction. A TableWriter takes values by column name, and its Write executes the insert and
 * then tells the BulkLoad, which commits in batches. Finish has to follow the last Write, because
 * it commits the incomplete batch.
 */
#include "tools/sample/TableWriter.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace qx::sample {

BulkLoad::BulkLoad(Connection& db) : db_(db), tr_(db) {
    tr_.SetNoAutoUndo(true);  // a failed load is thrown away whole, never undone in part
    tr_.Start();
}

// The count covers all writers of the load, so a batch may mix tables. The 10 000th call commits
// and counting restarts at 0.
void BulkLoad::RowWritten() {
    if (++pending_ < kCommitEvery) return;
    tr_.CommitRetaining();
    pending_ = 0;
}

void BulkLoad::Finish() {
    tr_.Commit();
    pending_ = 0;
}

namespace {

// Columns A and B of T give "insert into T (A, B) values (:A, :B)"; the setters find a parameter
// by its column's name.
std::string InsertText(const std::string& table, const std::vector<std::string>& columns) {
    std::vector<std::string> params;
    for (const auto& c : columns) params.push_back(":" + c);
    return fmt::format("insert into {} ({}) values ({})", table, fmt::join(columns, ", "), fmt::join(params, ", "));
}

}  // namespace

TableWriter::TableWriter(BulkLoad& load, std::string table, const std::vector<std::string>& columns)
    : load_(load), table_(std::move(table)), st_(load.Database(), load.Trans()) {
    st_.SetText(InsertText(table_, columns));
}

TableWriter& TableWriter::Int(std::string_view column, int64_t value) {
    st_.Param(column).SetInteger(value);
    return *this;
}

TableWriter& TableWriter::Text(std::string_view column, std::string_view value) {
    st_.Param(column).SetText(value);
    return *this;
}

TableWriter& TableWriter::Double(std::string_view column, double value) {
    st_.Param(column).SetDouble(value);
    return *this;
}

TableWriter& TableWriter::Date(std::string_view column, DateTime value) {
    st_.Param(column).SetDate(value);
    return *this;
}

TableWriter& TableWriter::Null(std::string_view column) {
    st_.Param(column).SetNull();
    return *this;
}

void TableWriter::Write() {
    st_.Execute();
    ++rows_;
    load_.RowWritten();
}

}  // namespace qx::sample
