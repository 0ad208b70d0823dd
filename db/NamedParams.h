#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A statement text with its ":name" parameters replaced by the engine's "?" markers.
struct PositionalText {
    std::string text;
    std::vector<std::string> markerNames;  // upper-cased name of each marker, in order
};

// Quoted literals, quoted identifiers and comments are copied as they are.
PositionalText ToPositional(std::string_view text);

// The text with every ":name" parameter replaced by what `replacement` gives for its upper-cased name;
// literals, quoted identifiers and comments as above.
std::string ReplaceParams(std::string_view text, const std::function<std::string(const std::string&)>& replacement);

}  // namespace qx
