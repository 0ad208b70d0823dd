#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The names a prepared statement's fields go by: its columns' aliases, as the engine names them, and
// its ":name" parameters, each standing for every marker of that name in the text. Names match
// whatever their letter case.
class FieldNames {
public:
    // `markerNames`: the name of each marker in order (ToPositional's); none for positional markers.
    void Set(std::vector<std::string> columns, const std::vector<std::string>& markerNames);

    std::optional<int> Column(std::string_view name) const;
    std::optional<int> Param(std::string_view name) const;
    const std::vector<std::string>& Columns() const { return columns_; }
    std::vector<std::string> Params() const;  // in the order of their first place in the text
    const std::string& ColumnName(int index) const { return columns_[static_cast<size_t>(index)]; }
    const std::string& ParamName(int index) const { return params_[static_cast<size_t>(index)].name; }
    // The markers a parameter stands for, in the text's order.
    const std::vector<int>& Markers(int param) const { return params_[static_cast<size_t>(param)].markers; }

private:
    struct Param_ {
        std::string name;
        std::vector<int> markers;
    };
    std::vector<std::string> columns_;
    std::vector<Param_> params_;
};

}  // namespace qx
