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

// The project's own schema scripts of both editions.
std::filesystem::path SourceSchemaScript();  // edition 1.9, the old database
std::filesystem::path TargetSchemaScript();  // edition 2.0, a fresh target with its initial rows

}  // namespace qx
