/*
 * Turns the command line into an Options value and holds the help text. ParseOptions walks the
 * arguments once: a flag is stored straight away, while a valued option also consumes the argument
 * after it. Rejected input goes through Refuse, which ends the process, so an Options value that
 * is returned has a scale and a repeat of at least 1. Asking for help only sets a flag here;
 * printing UsageText is left to the caller.
 */
#include "bench/BenchOptions.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace qx::bench {

namespace {

const char* const kUsageLine =
    "usage: qx_bench [--scale N] [--seed S] [--folder DIR] [--source-cache DIR] [--index-statistics] [--digest] "
    "[--repeat N] [--server] [--help]\n";

// Leaves through std::exit, so a check that calls it needs no return or else after it.
[[noreturn]] void Refuse(const std::string& problem) {
    std::cerr << problem << "\n" << kUsageLine;
    std::exit(2);
}

}  // namespace

std::string UsageText() {
    return std::string(kUsageLine) +
           "\n"
           "Makes a sample old database and a fresh target, runs the whole conversion with the embedded engine\n"
           "and then a raw pump that writes the same rows into a fresh target, and compares their times.\n"
           "\n"
           "  --scale N           sample size, about 395 source rows per unit (default 2500: about 1 000 000)\n"
           "  --seed S            sample seed (default 1); the same seed and scale give the same rows\n"
           "  --folder DIR        where the databases go, kept afterwards (default: a temporary folder)\n"
           "  --source-cache DIR  keep each generated old database in DIR and copy it on later runs\n"
           "  --index-statistics  recompute the old database's index selectivity before the conversion\n"
           "  --digest            print a fingerprint of every converted target's tables (untimed)\n"
           "  --repeat N          run every conversion and pump N times on fresh copies; show the fastest\n"
           "  --server            then convert through a private Firebird server on 127.0.0.1, with the\n"
           "                      profile taken from the server's answer and with InterBase 6 forced (also\n"
           "                      embedded, for its own ratio), and pump the same rows through it; TCP\n"
           "                      segments per row, ratios, summary lines\n"
           "  -h, --help          print this text and exit\n";
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Parsing goes on after the help flag, so a bad option later on the line still ends with
        // status 2.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        // The nested conditional picks one of three bool members as an lvalue and sets it.
        // --index-statistics is the fallback, so a flag added to this test needs its own arm.
        if (arg == "--index-statistics" || arg == "--digest" || arg == "--server") {
            (arg == "--digest" ? o.digest : arg == "--server" ? o.server : o.indexStatistics) = true;
            continue;
        }
        // Keep this list in step with the chain below: its last else takes --repeat, so a name
        // added only here would overwrite the repeat count.
        if (arg != "--scale" && arg != "--seed" && arg != "--folder" && arg != "--source-cache" && arg != "--repeat")
            Refuse("unknown option " + arg);
        // Whatever follows is taken as the value, even another option: "--folder --digest" sets
        // the folder to "--digest".
        if (i + 1 >= argc) Refuse("missing value after " + arg);
        const std::string value = argv[++i];
        // std::stoi and std::stoul throw invalid_argument or out_of_range. Both derive from
        // logic_error, so a word and a number too large for the type give the same message.
        try {
            if (arg == "--scale")
                o.scale = std::stoi(value);
            else if (arg == "--seed")
                o.seed = static_cast<uint32_t>(std::stoul(value));
            else if (arg == "--folder")
                o.folder = value;
            else if (arg == "--source-cache")
                o.sourceCache = value;
            else
                o.repeat = std::stoi(value);
        } catch (const std::logic_error&) {
            Refuse("not a number: " + value);
        }
    }
    // Checked after the loop, so only the last value given counts: "--scale 0 --scale 5" passes.
    if (o.scale < 1) Refuse("the scale must be 1 or more");
    if (o.repeat < 1) Refuse("--repeat must be 1 or more");
    return o;
}

}  // namespace qx::bench
