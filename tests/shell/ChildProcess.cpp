/*
 * Runs a program as a child and collects its stderr through a pipe, handing each line to the
 * caller's callback as it arrives. Reading ends when the last write end of the pipe closes; only
 * then is the child waited for and its exit code worked out. A failed pipe or fork fails the test
 * and leaves exitCode at -1.
 */
#include "shell/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace qx::test {

std::string ChildOutcome::Joined() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

ChildOutcome RunChild(const std::vector<std::string>& command, const ChildOptions& options) {
    ChildOutcome out;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe";
        return out;
    }
    // Built before the fork, since allocating in the child could deadlock on a lock another thread
    // held.
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {  // only system calls until exec
        dup2(pipeFds[1], STDERR_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (options.fileSizeLimit > 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            // An ignored signal stays ignored through exec, as the limit stays in force.
            sigaction(SIGXFSZ, &ignore, nullptr);
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stream buffers copied from the test process.
        _exit(127);
    }
    // With this end still open in the parent, fgets would wait for ever after the child's exit.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        ADD_FAILURE() << "cannot start " << command[0];
        return out;
    }
    FILE* err = fdopen(pipeFds[0], "r");
    char buf[4096];
    while (std::fgets(buf, sizeof buf, err)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        out.lines.push_back(line);
        if (options.onLine) options.onLine(pid, out.lines.size(), line);
    }
    std::fclose(err);
    int status = 0;
    waitpid(pid, &status, 0);
    // SIGTERM, 15, gives 143.
    out.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return out;
}

}  // namespace qx::test
