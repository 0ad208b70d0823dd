// Console runner: the conversion run of the window, for automation and the benchmark.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "Version.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "run/Interrupt.h"
#include "shell/core/ConsoleReporter.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/MessageText.h"
#include "shell/core/ProgramArguments.h"
#include "shell/core/RunSettings.h"
#include "platform/System.h"

namespace {

const char* const kUsage =
    "usage: qx_conv19_20_cli [OPTIONS] [FOLDER]\n"
    "\n"
    "Converts the Tarvik 1.9 database FOLDER/1/Qx.gdb into the fresh Tarvik 2.0 database\n"
    "FOLDER/2/QX.GDB (FOLDER: default the current folder) and writes its report in FOLDER/2:\n"
    "conversion-report.txt (an earlier one is kept as conversion-report-TIME.txt), or\n"
    "conversion-refused-report.txt when the run is refused at its checks.\n"
    "\n"
    "options:\n"
    "  --server HOST[/PORT]  open both databases through a server (InterBase or Firebird) instead of\n"
    "                        the embedded engine\n"
    "  --engine KIND         take the servers to be of this kind instead of asking them:\n"
    "                        interbase6 (the most careful SQL) or firebird (Firebird 3 and later)\n"
    "  --check               a trial run: the whole conversion in a working copy of the new database,\n"
    "                        which is then removed; both databases stay as they were, and the report\n"
    "                        FOLDER/2/conversion-trial-report.txt shows whether the conversion would\n"
    "                        succeed, its warnings and every row the new database would refuse\n"
    "  --help                print this text and exit\n"
    "  --version             print the version and exit\n"
    "\n"
    "environment:\n"
    "  ISC_USER           user name for both databases (default SYSDBA)\n"
    "  ISC_PASSWORD       password for both databases (never printed)\n"
    "  QX_SERVER          HOST[/PORT] of the server, as --server\n"
    "  QX_ENGINE          KIND of the servers, as --engine\n"
    "                     (a variable set to nothing counts as not set; an option needs a value)\n"
    "  QX_CLIENT_LIBRARY  full path of the client library to load instead of the usual one\n"
    "                     (Windows: fbclient.dll, then gds32.dll; Linux: libfbclient.so.2)\n"
    "\n"
    "exit codes: 0 converted (with --check: would convert), 1 conversion failed (with --check: would\n"
    "            fail, or rows would be refused), 2 wrong command line or setting,\n"
    "            130 stopped by Ctrl+C (SIGINT), 143 stopped by SIGTERM or by closing the console,\n"
    "            149 stopped by Ctrl+Break\n";

struct CommandLine {
    std::optional<std::filesystem::path> folder;
    std::optional<std::string> server;  // overrides QX_SERVER
    std::optional<std::string> engine;  // overrides QX_ENGINE
    bool check = false;
    bool help = false, version = false;
};

// The options; one more option is one more line. An option with a value takes it as the next
// argument or after "=".
struct Option {
    const char* name;
    bool takesValue;
    void (*apply)(CommandLine&, const std::string& value);
};
const Option kOptions[] = {
    {"--server", true, [](CommandLine& c, const std::string& v) { c.server = v; }},
    {"--engine", true, [](CommandLine& c, const std::string& v) { c.engine = v; }},
    {"--check", false, [](CommandLine& c, const std::string&) { c.check = true; }},
    {"--help", false, [](CommandLine& c, const std::string&) { c.help = true; }},
    {"--version", false, [](CommandLine& c, const std::string&) { c.version = true; }},
};

// Returns nothing when the command line is wrong; the problem goes to `problem`.
std::optional<CommandLine> Parse(const std::vector<std::string>& args, std::string& problem) {
    CommandLine cmd;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() > 1 && arg[0] == '-') {
            const std::string name = arg.substr(0, arg.find('='));
            const Option* found = nullptr;
            for (const Option& o : kOptions)
                if (name == o.name) found = &o;
            if (!found || (!found->takesValue && name != arg)) {
                problem = "unknown option: " + arg;
                return std::nullopt;
            }
            std::string value;
            if (found->takesValue) {
                if (name != arg) {
                    value = arg.substr(name.size() + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    problem = "option " + name + " needs a value";
                    return std::nullopt;
                }
                // An empty value is a mistake (a script's unset variable, say), never a way to say "none".
                if (value.empty()) {
                    problem = "option " + name + " needs a value";
                    return std::nullopt;
                }
            }
            found->apply(cmd, value);
            continue;
        }
        if (cmd.folder) {
            problem = "more than one folder: " + arg;
            return std::nullopt;
        }
        cmd.folder = qx::os::PathFromUtf8(arg);
    }
    return cmd;
}

}  // namespace

int main(int argc, char** argv) {
    std::ostream& out = qx::os::Console(qx::os::Stream::Out);
    std::ostream& err = qx::os::Console(qx::os::Stream::Err);
    std::vector<std::string> arguments;
    try {
        arguments = qx::ProgramArguments(argc, argv);
    } catch (const qx::Error& e) {
        err << qx::ToUtf8(qx::WithLineBreaks(qx::ErrorBoxText(e.what()))) << std::endl;
        return 1;
    }
    std::string problem;
    const std::optional<CommandLine> cmd = Parse(arguments, problem);
    if (!cmd) {
        err << problem << "\n\n" << kUsage << std::flush;
        return 2;
    }
    if (cmd->help) {
        out << kUsage << std::flush;
        return 0;
    }
    if (cmd->version) {
        out << "qx_conv19_20_cli " << QX_FILE_VERSION << std::endl;
        return 0;
    }

    const std::filesystem::path folder = cmd->folder.value_or(std::filesystem::current_path());
    qx::RunSettings settings = qx::SettingsFromEnvironment(folder);
    if (cmd->server) {
        settings.server = *cmd->server;
        settings.serverFrom = "--server";
    }
    if (cmd->engine) {
        settings.engine = *cmd->engine;
        settings.engineFrom = "--engine";
    }
    // A server or kind of server that is no such thing is refused as a wrong command line, naming
    // the option or variable it came from, before anything is opened.
    try {
        qx::ServerName(settings);
        qx::EngineFromSettings(settings);
    } catch (const qx::Error& e) {
        err << qx::ToUtf8(qx::WithLineBreaks(e.what())) << "\n\n" << kUsage << std::flush;
        return 2;
    }
    qx::ConsoleReporter reporter(err, qx::os::IsTerminal(qx::os::Stream::Err));
    qx::ConversionRun run(reporter, settings, qx::ConversionPhases(),
                          cmd->check ? qx::RunKind::Trial : qx::RunKind::Conversion);
    try {
        if (const std::string warning = qx::InstallInterruptHandlers(); !warning.empty()) reporter.Warning(warning);
        run.Execute();
    } catch (const std::exception& e) {
        reporter.Finish();
        // The rows a trial found refused: the first ones are in the message, all in the report's file.
        if (run.HasReport()) err << qx::ReportText(run.Report(), 0) << std::endl;
        err << qx::ToUtf8(qx::WithLineBreaks(qx::ErrorBoxText(e.what()))) << std::endl;
        const bool stopped = qx::InterruptSignal() != 0;
        qx::os::StopCompleted();
        // Stopped from outside: the shells' convention, 128 + the signal's number.
        return stopped ? qx::InterruptExitCode() : 1;
    }
    reporter.Finish();
    out << qx::ToUtf8(qx::WithLineBreaks(cmd->check ? qx::TrialSuccessText(run.Report().sourceAsFound)
                                                    : qx::SuccessText()))
        << std::endl;
    out << '\n' << qx::ReportText(run.Report()) << std::flush;
    qx::os::StopCompleted();
    return 0;
}
