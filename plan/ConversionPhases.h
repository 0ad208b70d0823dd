#pragma once
#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

struct RunContext;

// One step of the run: its name in the report, what it does, and the source tables it reads (the rule is
// at the phase table, ConversionPhases.cpp).
struct Phase {
    std::string name;  // Windows-1251; empty: the run numbers the phase
    std::function<void(RunContext&)> action;
    // Read with their rows passing through the program: counted once at the start, they weigh the phase.
    std::vector<std::string> sourceTables;
    // Read only inside the server's own statements: they weigh nothing beyond the phase's fixed share.
    std::vector<std::string> readOnServer;

    Phase(std::string name, std::function<void(RunContext&)> action, std::vector<std::string> sourceTables,
          std::vector<std::string> readOnServer = {})
        : name(std::move(name)),
          action(std::move(action)),
          sourceTables(std::move(sourceTables)),
          readOnServer(std::move(readOnServer)) {}
    // A step of a test or a tool: no name, no tables to count.
    template <typename F>
        requires std::invocable<F&, RunContext&>
    Phase(F action) : action(std::move(action)) {}
};

// The source clean-up, then the migration plan, in the order the run calls them.
const std::vector<Phase>& ConversionPhases();

}  // namespace qx
