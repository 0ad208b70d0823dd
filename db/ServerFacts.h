#pragma once
#include <string>
#include <string_view>

namespace qx {

// What a server says of a database and of itself, read from its information answers.

// The database's SQL dialect; a database that does not say cannot be worked on safely, so an answer
// without it throws Error naming the database (`nameForMessages`, Windows-1251).
int DialectFromAnswer(std::string_view answer, const std::string& nameForMessages);

// The first version text of a version item (a count, then each text as a length byte and its bytes);
// empty when the answer has no such item.
std::string VersionFromAnswer(std::string_view answer, unsigned char item);

}  // namespace qx
