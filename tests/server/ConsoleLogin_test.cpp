// The console runner against a server with a password and ISC_PASSWORD unset, run as a person runs it
// on a terminal (a pseudo-terminal of its own) and as a script runs it (no terminal): the password asked
// for unseen after each refusal, at most three times; without a terminal the refusal as before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "server/TestServer.h"
#include "shell/RunFolder.h"

namespace qx::test {
namespace {

constexpr const char* kQuestion = "Пароль пользователя SYSDBA: ";

struct Outcome {
    int exitCode = -1;
    std::string screen;  // all the runner wrote, stdout and stderr as they came
    bool echoAfter = false;  // the terminal echoes again once the runner has ended
};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Runs the console runner on `folder` through the test server, without ISC_PASSWORD. On a terminal each
// question is answered with the next of `typed` (a line, or "\x03" for Ctrl+C); without one, standard
// input is /dev/null and the output a pipe.
Outcome RunConsole(const std::filesystem::path& folder, bool terminal, const std::vector<std::string>& typed) {
    const std::string server = TestServer().Address();
    int screen = -1;
    pid_t child = -1;
    if (terminal) {
        child = forkpty(&screen, nullptr, nullptr, nullptr);
    } else {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return {};
        child = fork();
        if (child == 0) {
            const int nothing = open("/dev/null", O_RDONLY);
            dup2(nothing, STDIN_FILENO);
            dup2(pipeEnds[1], STDOUT_FILENO);
            dup2(pipeEnds[1], STDERR_FILENO);
        }
        close(pipeEnds[1]);
        screen = pipeEnds[0];
    }
    if (child == 0) {
        setenv("QX_SERVER", server.c_str(), 1);
        unsetenv("ISC_USER");
        unsetenv("ISC_PASSWORD");
        execl(QX_CLI_PATH, QX_CLI_PATH, folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Outcome outcome;
    size_t answered = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready = {screen, POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0) continue;
        char bytes[4096];
        const ssize_t got = read(screen, bytes, sizeof bytes);
        if (got <= 0) break;  // the runner has ended (EIO on a terminal whose other side is closed)
        outcome.screen.append(bytes, static_cast<size_t>(got));
        // A question shows once its last blank is out; the answer is typed as a person does.
        if (terminal && answered < typed.size() && Count(outcome.screen, kQuestion) > answered) {
            const std::string keys = typed[answered] == "\x03" ? typed[answered] : typed[answered] + "\r";
            if (write(screen, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
            ++answered;
        }
    }
    if (terminal) {
        termios after{};
        outcome.echoAfter = tcgetattr(screen, &after) == 0 && (after.c_lflag & ECHO) != 0;
    }
    close(screen);
    int status = 0;
    if (waitpid(child, &status, 0) == child)
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

class ConsoleLogin : public ServerTest {};

TEST_F(ConsoleLogin, OnATerminalAsksForThePasswordUnseenAtMostThreeTimes) {
    const std::string right = TestServer().Password(), wrong = "not-" + TestServer().Password();
    const std::string refused = "Сервер 127.0.0.1, порт " + std::to_string(TestServer().Port()) +
                                ", отказал во входе пользователю SYSDBA.";
    const std::string refusedAgain = "снова отказал во входе пользователю SYSDBA.";
    const std::string todays = "Проверьте имя и пароль в ISC_USER и ISC_PASSWORD.";
    struct Case {
        const char* name;
        bool terminal;
        std::vector<std::string> typed;
        int exitCode;
        size_t questions;
        std::string lastWords;  // on the screen after the last question
    };
    const std::vector<Case> cases = {
        {"the right password", true, {right}, 0, 1, "Процесс конвертации успешно завершен."},
        {"a wrong one, then the right one", true, {wrong, right}, 0, 2, "Процесс конвертации успешно завершен."},
        {"three wrong ones: the refusal as before", true, {wrong, wrong, wrong}, 1, 3, todays},
        {"Ctrl+C at the question: stopped", true, {"\x03"}, 130, 1, todays},
        {"no terminal: the refusal at once", false, {}, 1, 0, todays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder folder;
        const std::string targetBefore = FileBytes(folder.TargetFile());

        const Outcome outcome = RunConsole(folder.Path(), c.terminal, c.typed);

        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.screen;
        EXPECT_EQ(Count(outcome.screen, kQuestion), c.questions) << outcome.screen;
        if (c.questions > 0) {
            EXPECT_NE(outcome.screen.find(refused + "\r\n" + kQuestion), std::string::npos) << outcome.screen;
        }
        EXPECT_EQ(Count(outcome.screen, refusedAgain), c.questions > 1 ? c.questions - 1 : 0) << outcome.screen;
        EXPECT_NE(outcome.screen.find(c.lastWords, outcome.screen.rfind(kQuestion) + 1), std::string::npos)
            << outcome.screen;
        for (const std::string& secret : {right, wrong}) {
            EXPECT_EQ(outcome.screen.find(secret), std::string::npos) << "the password was shown: " << outcome.screen;
            EXPECT_EQ(FilesHolding(folder.TargetFile().parent_path(), secret), std::vector<std::string>{});
        }
        if (c.terminal) {
            EXPECT_TRUE(outcome.echoAfter) << "the terminal was left without its echo";
        }
        if (c.exitCode != 0) {
            EXPECT_EQ(FileBytes(folder.TargetFile()), targetBefore);
        }
    }
}

}  // namespace
}  // namespace qx::test
