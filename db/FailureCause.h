#pragma once
#include <optional>
#include <string>

namespace qx {

class Error;

// Why the engine refused a statement, told by its status codes rather than its English text.
enum class FailureCause {
    RowValues,    // the row's own values: conversion, truncation, overflow, NOT NULL, check, key
    Environment,  // where the work runs: the disk, the connection, locks, the server's state, memory
    Privilege,    // the user lacks an SQL right: to read or write a table, draw from or change a generator
    Other,        // anything else, including errors that carry no engine code
};

// The part of the environment that failed, which decides what the operator is asked to look at.
enum class EnvironmentPart {
    None,        // not the environment
    Disk,        // a file could not be read or written: a full disk, a disk gone, no right to the file
    Connection,  // the connection to the server is lost
    Lock,        // another program holds a lock on what the run changes
    Server,      // the server shuts down, the database is shut down, or the work was cancelled
    Memory,      // the server ran out of memory
};

// An environment code anywhere in the error wins: a full disk is never a bad record.
FailureCause CauseOf(const Error& failure);
EnvironmentPart EnvironmentPartOf(const Error& failure);

// The SQL right a failure of cause Privilege says the user lacks, in the engine's words: "SELECT",
// "TABLE", "CUSTOMER". The engine gives the same code for a database file it may not write, whose kind
// is "database": that one is the disk's.
struct MissingRight {
    std::string right;   // SELECT, INSERT, UPDATE, DELETE, ALTER, USAGE, ...
    std::string kind;    // TABLE, VIEW, GENERATOR, PROCEDURE, ...
    std::string object;  // the table's or generator's name
};
std::optional<MissingRight> MissingRightOf(const Error& failure);

}  // namespace qx
