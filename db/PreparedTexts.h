#pragma once
#include <string>
#include <vector>

namespace qx {

// The statement texts prepared in this process, kept only while someone asks (the tests that check
// what a server of a given kind is sent).
void RecordPreparedTexts(bool on);
std::vector<std::string> PreparedTexts();  // in order, since recording began

namespace detail {
void NotePreparedText(const std::string& text);
}

}  // namespace qx
