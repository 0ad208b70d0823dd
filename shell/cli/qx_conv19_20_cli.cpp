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
#include "shell/core/LoginRequest.h"
#include "shell/core/MessageText.h"
#include "shell/core/ProgramArguments.h"
#include "shell/core/RunSettings.h"
#include "platform/System.h"

namespace {

const char* const kUsage =
    "Использование: qx_conv19_20_cli [ПАРАМЕТРЫ] [ПАПКА]\n"
    "\n"
    "Переносит базу Tarvik 1.9 ПАПКА/1/Qx.gdb в новую базу Tarvik 2.0 ПАПКА/2/QX.GDB\n"
    "(ПАПКА: по умолчанию текущая) и записывает отчёт в ПАПКА/2: conversion-report.txt\n"
    "(прежний отчёт сохраняется как conversion-report-ВРЕМЯ.txt) или\n"
    "conversion-refused-report.txt, когда конвертация отказалась начинать после проверок.\n"
    "\n"
    "Параметры:\n"
    "  --server ХОСТ[/ПОРТ]  открыть обе базы через сервер (InterBase или Firebird), а не\n"
    "                        встроенным движком\n"
    "  --engine ВИД          считать серверы сервером этого вида, не спрашивая их:\n"
    "                        interbase6 (самый осторожный SQL) или firebird (Firebird 3 и новее)\n"
    "  --check               пробный запуск: вся конвертация в копии новой базы, которая затем\n"
    "                        удаляется; обе базы остаются как были, а отчёт\n"
    "                        ПАПКА/2/conversion-trial-report.txt показывает, пройдёт ли\n"
    "                        конвертация, её предупреждения и все записи, которые новая база\n"
    "                        не примет\n"
    "  --help                показать этот текст и выйти\n"
    "  --version             показать версию и выйти\n"
    "\n"
    "Переменные среды:\n"
    "  ISC_USER           пользователь для обеих баз (по умолчанию SYSDBA)\n"
    "  ISC_PASSWORD       его пароль (нигде не показывается); если сервер отказал во входе, а\n"
    "                     программа запущена в терминале, она спрашивает пароль, до трёх раз\n"
    "  QX_SERVER          ХОСТ[/ПОРТ] сервера, как --server\n"
    "  QX_ENGINE          ВИД серверов, как --engine\n"
    "                     (переменная, заданная пустой, считается не заданной; параметру\n"
    "                     нужно значение)\n"
    "  QX_CLIENT_LIBRARY  полный путь к клиентской библиотеке вместо обычной\n"
    "                     (Windows: fbclient.dll, затем gds32.dll; Linux: libfbclient.so.2)\n"
    "\n"
    "Коды выхода: 0 конвертация прошла (с --check: пройдёт), 1 не прошла (с --check: не\n"
    "             пройдёт или новая база не примет записи), 2 неверная командная строка или\n"
    "             настройка, 130 прервана Ctrl+C (SIGINT), 143 прервана SIGTERM или\n"
    "             закрытием консоли, 149 прервана Ctrl+Break\n";

// A login a server refused is asked for again on a terminal, as psql does: the password alone, unseen,
// once per refusal and at most so many times.
constexpr int kPasswordQuestions = 3;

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
                problem = "Неизвестный параметр: " + arg;
                return std::nullopt;
            }
            std::string value;
            if (found->takesValue) {
                if (name != arg) {
                    value = arg.substr(name.size() + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    problem = "Параметру " + name + " нужно значение.";
                    return std::nullopt;
                }
                // An empty value is a mistake (a script's unset variable, say), never a way to say "none".
                if (value.empty()) {
                    problem = "Параметру " + name + " нужно значение.";
                    return std::nullopt;
                }
            }
            found->apply(cmd, value);
            continue;
        }
        if (cmd.folder) {
            problem = "Папка указана второй раз: " + arg;
            return std::nullopt;
        }
        cmd.folder = qx::os::PathFromUtf8(arg);
    }
    return cmd;
}

// The password for the settings' user, typed unseen at the terminal after the refusal's line; false
// without a terminal, at the end of input or on Ctrl+C.
bool AskPassword(qx::RunSettings& settings, bool again, qx::ConsoleReporter& reporter) {
    if (!qx::os::InputIsTerminal()) return false;
    reporter.Finish();
    const std::optional<qx::SecretText> password =
        qx::os::ReadHiddenLine(qx::ToUtf8(qx::WithLineBreaks(qx::PasswordQuestion(settings, again))));
    if (!password) return false;
    settings.password = *password;
    return true;
}

// A failed or stopped run: the report, when it got that far, then the message last; the exit code.
int Failed(const std::exception& failure, const qx::ConversionRun& run, qx::ConsoleReporter& reporter,
           std::ostream& err) {
    reporter.Finish();
    // The rows a trial found refused: the first ones are in the message, all in the report's file.
    if (run.HasReport()) err << qx::ReportText(run.Report(), 0) << std::endl;
    err << qx::ToUtf8(qx::WithLineBreaks(qx::ErrorBoxText(failure.what()))) << std::endl;
    const bool stopped = qx::InterruptSignal() != 0;
    qx::os::StopCompleted();
    // Stopped from outside: the shells' convention, 128 + the signal's number.
    return stopped ? qx::InterruptExitCode() : 1;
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
    if (const std::string warning = qx::InstallInterruptHandlers(); !warning.empty()) reporter.Warning(warning);
    const qx::RunKind kind = cmd->check ? qx::RunKind::Trial : qx::RunKind::Conversion;
    for (int asked = 0;; ++asked) {
        qx::ConversionRun run(reporter, settings, qx::ConversionPhases(), kind);
        try {
            run.Execute();
        } catch (const qx::Error& e) {
            if (qx::RefusedAtLogin(e, run) && qx::InterruptSignal() == 0 && asked < kPasswordQuestions &&
                AskPassword(settings, asked > 0, reporter))
                continue;
            return Failed(e, run, reporter, err);
        } catch (const std::exception& e) {
            return Failed(e, run, reporter, err);
        }
        settings.password.Wipe();
        reporter.Finish();
        out << qx::ToUtf8(qx::WithLineBreaks(cmd->check ? qx::TrialSuccessText(run.Report().sourceAsFound)
                                                        : qx::SuccessText()))
            << std::endl;
        out << '\n' << qx::ReportText(run.Report()) << std::flush;
        qx::os::StopCompleted();
        return 0;
    }
}
