#pragma once
#include <concepts>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

struct RunContext;

// One step of the run: its name in the report, what it does, and the source tables it reads, which the
// run counts once at the start to weigh its progress.
struct Phase {
    std::string name;  // Windows-1251; empty: the run numbers the phase
    std::function<void(RunContext&)> action;
    std::vector<std::string> sourceTables;

    Phase(std::string name, std::function<void(RunContext&)> action, std::vector<std::string> sourceTables)
        : name(std::move(name)), action(std::move(action)), sourceTables(std::move(sourceTables)) {}
    // A step of a test or a tool: no name, no tables to count.
    template <typename F>
        requires std::invocable<F&, RunContext&>
    Phase(F action) : action(std::move(action)) {}
};

// The source clean-up, then the migration plan, in the order the run calls them.
const std::vector<Phase>& ConversionPhases();

}  // namespace qx
