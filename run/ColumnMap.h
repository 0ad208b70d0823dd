#pragma once
#include <string>
#include <vector>

namespace qx {

// Two parallel lists of column names, matched by position: the source column read and the target
// column (and insert parameter) written.
struct ColumnMap {
    std::vector<std::string> SourceColumns;
    std::vector<std::string> TargetColumns;

    void Clear() {
        SourceColumns.clear();
        TargetColumns.clear();
    }
    void Add(std::string source, std::string target) {
        SourceColumns.push_back(std::move(source));
        TargetColumns.push_back(std::move(target));
    }
};

}  // namespace qx
