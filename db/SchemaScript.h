#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

struct ConnectionParams;

// Creates a database file from an SQL script of ours: "SET SQL DIALECT n;" and
// "SET NAMES charset;" (the default character set) come first, then DDL and DML statements ended
// by ";" ("SET TERM" changes the terminator for procedure and trigger bodies). Each statement is
// committed as it runs. An existing file at the path is an error.
void CreateDatabaseFromScript(const ConnectionParams& params, std::string_view scriptText);
void CreateDatabaseFromScriptFile(const ConnectionParams& params, const std::filesystem::path& scriptFile);

}  // namespace qx
