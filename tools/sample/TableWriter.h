#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/Connection.h"
#include "db/DateTime.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx::sample {

// The one transaction of a bulk load; it commits (retaining) every kCommitEvery rows so that the
// engine never holds more than that much uncommitted work.
class BulkLoad {
public:
    static constexpr int64_t kCommitEvery = 10000;

    explicit BulkLoad(Connection& db);
    void RowWritten();
    void Finish();  // commits what is left

    Connection& Database() { return db_; }
    Transaction& Trans() { return tr_; }

private:
    Connection& db_;
    Transaction tr_;
    int64_t pending_ = 0;
};

// One prepared insert into one table, executed once per row. Every parameter keeps its value until
// it is set again, so each row sets all its columns.
class TableWriter {
public:
    TableWriter(BulkLoad& load, std::string table, const std::vector<std::string>& columns);

    TableWriter& Int(std::string_view column, int64_t value);
    TableWriter& Text(std::string_view column, std::string_view value);  // Windows-1251
    TableWriter& Double(std::string_view column, double value);
    TableWriter& Date(std::string_view column, DateTime value);
    TableWriter& Null(std::string_view column);

    void Write();
    int64_t Rows() const { return rows_; }
    const std::string& Table() const { return table_; }

private:
    BulkLoad& load_;
    std::string table_;
    Statement st_;
    int64_t rows_ = 0;
};

}  // namespace qx::sample
