#include "bench/BenchOptions.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

namespace qx::bench {

namespace {

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << problem << "\nusage: qx_bench [--scale N] [--seed S] [--folder DIR] [--source-cache DIR] "
                            "[--index-statistics] [--digest] [--repeat N] [--server]\n";
    std::exit(2);
}

}  // namespace

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--index-statistics" || arg == "--digest" || arg == "--server") {
            (arg == "--digest" ? o.digest : arg == "--server" ? o.server : o.indexStatistics) = true;
            continue;
        }
        if (i + 1 >= argc) Usage("missing value after " + arg);
        const std::string value = argv[++i];
        try {
            if (arg == "--scale")
                o.scale = std::stoi(value);
            else if (arg == "--seed")
                o.seed = static_cast<uint32_t>(std::stoul(value));
            else if (arg == "--folder")
                o.folder = value;
            else if (arg == "--source-cache")
                o.sourceCache = value;
            else if (arg == "--repeat")
                o.repeat = std::stoi(value);
            else
                Usage("unknown option " + arg);
        } catch (const std::logic_error&) {
            Usage("not a number: " + value);
        }
    }
    if (o.scale < 1) Usage("the scale must be 1 or more");
    if (o.repeat < 1) Usage("--repeat must be 1 or more");
    return o;
}

}  // namespace qx::bench
