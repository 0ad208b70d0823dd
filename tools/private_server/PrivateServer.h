#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qx::tools {

// A Firebird 3 server process of our own (Debian's /usr/sbin/firebird), for the tests and the
// benchmark: its own root folder (FIREBIRD) with a configuration that listens on a free port of
// 127.0.0.1 only, its own copy of the package's security database with a SYSDBA password made up
// for it, the character-set library copied in, and its lock and temp folders inside. Never the
// machine's service and never port 3050. Stopped by its process id; the folder goes with it.
class PrivateServer {
public:
    // Starts the server and waits until its port accepts. Throws qx::Error saying what is missing
    // or what the server wrote when it cannot start.
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    std::string Address() const;  // "127.0.0.1/<port>", as QX_SERVER takes it
    int Port() const { return port_; }
    const std::string& Password() const { return password_; }  // SYSDBA's
    pid_t Pid() const { return pid_; }

    // SIGTERM, then SIGKILL when it does not end in time. Idempotent.
    void Stop();

private:
    void Prepare();
    void Launch();
    void WaitUntilListening();

    std::filesystem::path root_;
    std::string password_;
    int port_ = 0;
    pid_t pid_ = -1;
};

// A port of 127.0.0.1 that nothing listens on at the moment of asking.
int FreeLocalPort();

}  // namespace qx::tools
