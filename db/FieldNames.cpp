/*
 * Maps names to the indexes that fields work with. Set replaces both lists at each call and groups
 * markers by parameter; the lookups then scan in order, giving the first match or nothing. Indexes
 * taken before a new Set may name something else after it.
 */
#include "db/FieldNames.h"

#include <algorithm>

#include "db/AsciiCase.h"

namespace qx {

void FieldNames::Set(std::vector<std::string> columns, const std::vector<std::string>& markerNames) {
    columns_ = std::move(columns);
    params_.clear();
    for (size_t i = 0; i < markerNames.size(); ++i) {
        const std::string& name = markerNames[i];
        auto it = std::find_if(params_.begin(), params_.end(), [&](const Param_& p) { return p.name == name; });
        // Markers a, b, a become a with {0, 2} and b with {1}.
        if (it == params_.end())
            params_.push_back({name, {static_cast<int>(i)}});
        else
            it->markers.push_back(static_cast<int>(i));
    }
}

std::optional<int> FieldNames::Column(std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (EqualsNoCase(columns_[i], name)) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<int> FieldNames::Param(std::string_view name) const {
    for (size_t i = 0; i < params_.size(); ++i)
        if (EqualsNoCase(params_[i].name, name)) return static_cast<int>(i);
    return std::nullopt;
}

std::vector<std::string> FieldNames::Params() const {
    std::vector<std::string> names;
    for (const Param_& p : params_) names.push_back(p.name);
    return names;
}

}  // namespace qx
