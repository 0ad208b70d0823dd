#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace qx::bench {

// What qx_bench is asked to do, from its command line.
struct Options {
    int scale = 2500;
    uint32_t seed = 1;
    std::filesystem::path folder;       // empty: a temporary one
    std::filesystem::path sourceCache;  // empty: generate every time
    bool indexStatistics = false;
    bool digest = false;
    bool server = false;
    int repeat = 1;
    bool help = false;  // print the usage and do nothing else
};

// A wrong or unknown option prints the problem and the usage line to stderr and exits with 2.
Options ParseOptions(int argc, char** argv);

// Every option and what it does, for --help.
std::string UsageText();

}  // namespace qx::bench
