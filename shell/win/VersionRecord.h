#pragma once
#include <string>

namespace qx::win {

// A string value (FileVersion, FileDescription, ...) of a file's version record, from the string
// table of the first language the record lists. Empty when the file has no record or the record has
// no such value.
std::wstring VersionString(const std::wstring& file, const wchar_t* name);

// The running program's own file, by the path it was started from.
std::wstring OwnFile();

}  // namespace qx::win
