// Console runner: the conversion run of the window, for automation and the benchmark.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Interrupt.h"
#include "shell/core/ConsoleReporter.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/MessageText.h"

namespace {

[[noreturn]] void Usage() {
    std::cerr << "usage: qx_conv19_20_cli [--server HOST[/PORT]] [FOLDER]\n";
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> server;  // overrides QX_SERVER
    std::optional<std::filesystem::path> folderArg;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--server") {
            if (++i >= argc) Usage();
            server = argv[i];
        } else if (arg.rfind("--server=", 0) == 0) {
            server = arg.substr(9);
        } else if (!arg.empty() && arg[0] != '-' && !folderArg) {
            folderArg = arg;
        } else {
            Usage();
        }
    }
    const std::filesystem::path folder = folderArg ? *folderArg : std::filesystem::current_path();
    qx::RunSettings settings = qx::SettingsFromEnvironment(folder);
    if (server)
        settings.server = *server;
    qx::ConsoleReporter reporter(std::cerr, isatty(STDERR_FILENO) == 1);
    try {
        qx::InstallInterruptHandlers();
        qx::ConversionRun run(reporter, settings);
        run.Execute();
    } catch (const std::exception& e) {
        reporter.Finish();
        std::cerr << qx::ToUtf8(qx::WithLineBreaks(qx::ErrorBoxText(e.what()))) << std::endl;
        // Stopped by a signal: the shell's convention, 128 + its number (130 SIGINT, 143 SIGTERM).
        return qx::InterruptSignal() != 0 ? 128 + qx::InterruptSignal() : 1;
    }
    reporter.Finish();
    std::cout << qx::ToUtf8(qx::WithLineBreaks(qx::SuccessText())) << std::endl;
    return 0;
}
