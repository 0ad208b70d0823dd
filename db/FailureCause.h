#pragma once

namespace qx {

class Error;

// Why the engine refused a statement, told by its status codes rather than its English text.
enum class FailureCause {
    RowValues,    // the row's own values: conversion, truncation, overflow, NOT NULL, check, key
    Environment,  // where the work runs: the disk, the connection, locks, the server's state, memory
    Other,        // anything else, including errors that carry no engine code
};

// An environment code anywhere in the error wins: a full disk is never a bad record.
FailureCause CauseOf(const Error& failure);

}  // namespace qx
