#pragma once
#include <functional>
#include <optional>
#include <string>

namespace qx {

// The condition of a check's source ("CHECK (VALUE > 0)" gives "(VALUE > 0)"), each name that `place`
// knows (given in upper case, or as quoted) put in place by its text, so that the condition can be asked
// of values that never reached the table; quoted literals stay as they are, and a qualified name ("T.C")
// is left alone. Empty when the source is no check.
std::string CheckCondition(const std::string& source,
                           const std::function<std::optional<std::string>(const std::string&)>& place);

}  // namespace qx
