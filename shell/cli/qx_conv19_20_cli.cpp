// Console runner: the conversion run of the window, for automation and the benchmark.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Interrupt.h"
#include "shell/core/ConsoleReporter.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/MessageText.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: qx_conv19_20_cli [FOLDER]\n";
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? std::filesystem::path(argv[1]) : std::filesystem::current_path();
    qx::ConsoleReporter reporter(std::cerr, isatty(STDERR_FILENO) == 1);
    try {
        qx::InstallInterruptHandlers();
        qx::ConversionRun run(reporter, qx::SettingsFromEnvironment(folder));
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
