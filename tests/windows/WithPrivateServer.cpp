// Runs a command beside a Firebird server of the tests' own (tools/private_server, on a free port of
// 127.0.0.1, never the machine's service): the command finds the server in QX_SERVER and SYSDBA's
// password in ISC_USER and ISC_PASSWORD. Linux; for the wine tests of names after host/port:.
// With --password-in NAME the password is in the variable NAME instead, and ISC_USER and ISC_PASSWORD
// are not set: for a program that must ask for the login, and a driver that types it.
//
//   qx_with_private_server [--password-in NAME] COMMAND [ARGUMENTS...]
#include "tools/private_server/PrivateServer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    const char* passwordIn = nullptr;
    int command = 1;
    if (argc > 2 && std::strcmp(argv[1], "--password-in") == 0) {
        passwordIn = argv[2];
        command = 3;
    }
    if (argc <= command) {
        std::fprintf(stderr, "qx_with_private_server: укажите команду\n");
        return 2;
    }
    try {
        qx::tools::PrivateServer server;
        // The server's own engine settings stay with the server.
        unsetenv("FIREBIRD");
        unsetenv("FIREBIRD_LOCK");
        unsetenv("FIREBIRD_TMP");
        setenv("QX_SERVER", server.Address().c_str(), 1);
        if (passwordIn) {
            unsetenv("ISC_USER");
            unsetenv("ISC_PASSWORD");
            setenv(passwordIn, server.Password().c_str(), 1);
        } else {
            setenv("ISC_USER", "SYSDBA", 1);
            setenv("ISC_PASSWORD", server.Password().c_str(), 1);
        }
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[command], argv + command);
            std::perror(argv[command]);
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return 1;
        server.Stop();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qx_with_private_server: %s\n", e.what());
        return 1;
    }
}
