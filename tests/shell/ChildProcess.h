#pragma once
#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace qx::test {

// How a program run as a child process ended, with what it wrote on stderr.
struct ChildOutcome {
    int exitCode = -1;               // 128 + n when ended by signal n
    std::vector<std::string> lines;  // stderr, UTF-8, without line ends

    std::string Last() const { return lines.empty() ? std::string() : lines.back(); }
    std::string Joined() const;
};

struct ChildOptions {
    // Above 0: the child may write no file beyond this size; it ignores SIGXFSZ, so that such a write
    // fails instead of ending the process.
    rlim_t fileSizeLimit = 0;
    // Called for every stderr line as it comes, with the child's pid (to signal it), the number of
    // lines so far and the line.
    std::function<void(pid_t, size_t, const std::string&)> onLine;
};

// POSIX only, as the tests that end or limit the console runner.
// Runs `command` (a full path and its arguments) with stdout thrown away and stderr read line by line.
ChildOutcome RunChild(const std::vector<std::string>& command, const ChildOptions& options = {});

}  // namespace qx::test
