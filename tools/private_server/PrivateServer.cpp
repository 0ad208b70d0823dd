/*
 * Runs a throwaway Firebird server out of a temporary folder. The constructor goes through three
 * steps in a fixed order: Prepare fills root_, picks port_ and sets password_; Launch forks the
 * server and keeps pid_; WaitUntilListening polls both the process and the port. Stop undoes all
 * of it, after a failed start as well as at the end, and uses pid_ and root_ to tell what is left
 * to undo.
 */
#include "tools/private_server/PrivateServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "db/Error.h"

namespace fs = std::filesystem;

namespace qx::tools {

namespace {

const char* const kServerBinary = "/usr/sbin/firebird";
const char* const kIsql = "/usr/bin/isql-fb";
const char* const kPackageSecurityDb = "/var/lib/firebird/3.0/system/security3.fdb";
const char* const kPackagePluginsConf = "/etc/firebird/3.0/plugins.conf";
const char* const kPackageRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* const kInstallHint = " (Debian: firebird3.0-server and firebird3.0-utils, see tools/install_deps.sh)";

// A file that is missing or cannot be read gives an empty string, so error messages can append a
// log without checking whether the server got as far as writing it.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// With the error_code form, a path that cannot be examined is reported as not found instead of
// raising a filesystem exception without the install hint.
void Require(const fs::path& file, const std::string& what) {
    std::error_code ec;
    if (!fs::exists(file, ec))
        throw Error("private server: " + what + " " + file.string() + " not found" + kInstallHint);
}

// The package's character-set folder, as fb_config tells it.
fs::path IntlFolder() {
    std::string folder;
    // If the tool is absent or prints nothing, folder stays empty and the fixed package path is
    // used below.
    if (FILE* p = popen("fb_config --intldir 2>/dev/null", "r")) {
        char line[1024];
        if (fgets(line, sizeof line, p)) folder = line;
        pclose(p);
    }
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == ' ')) folder.pop_back();
    return folder.empty() ? fs::path(kPackageRoot) / "intl" : fs::path(folder);
}

// The alphabet has exactly 32 characters, so the remainder favours none of them. It leaves out l,
// o, 0 and 1, and holds no quote, which lets Prepare put the password into an SQL literal as it
// is.
std::string MadeUpPassword() {
    std::random_device rd;
    const char* digits = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string password;
    for (int i = 0; i < 12; ++i) password += digits[rd() % 32];
    return password;
}

// Called in the forked child, so the variables reach the server and leave the calling process as
// it was.
void SetEngineEnvironment(const fs::path& root) {
    setenv("FIREBIRD", root.c_str(), 1);
    setenv("FIREBIRD_LOCK", (root / "lock").c_str(), 1);
    setenv("FIREBIRD_TMP", (root / "tmp").c_str(), 1);
}

bool PortAccepts(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    return ok;
}

}  // namespace

int FreeLocalPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) throw Error("private server: no socket for finding a free port");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port; getsockname then writes the chosen number back
    // into addr.
    addr.sin_port = 0;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(s);
        throw Error("private server: cannot find a free port");
    }
    close(s);
    return ntohs(addr.sin_port);
}

PrivateServer::PrivateServer() {
    std::random_device rd;
    // Process id and random number together keep the folders of several servers apart, within one
    // process and between processes.
    root_ = fs::temp_directory_path() / ("qx_server_" + std::to_string(getpid()) + "_" + std::to_string(rd()));
    try {
        Prepare();
        Launch();
        WaitUntilListening();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the child process and the folder
        // must be cleared away here.
        Stop();
        throw;
    }
}

PrivateServer::~PrivateServer() { Stop(); }

std::string PrivateServer::Address() const { return "127.0.0.1/" + std::to_string(port_); }

void PrivateServer::Prepare() {
    // The needed package files are checked before the folder is created, so a missing package is
    // named at once.
    Require(kServerBinary, "server binary");
    Require(kIsql, "isql");
    Require(kPackageSecurityDb, "security database");
    Require(kPackagePluginsConf, "plugins.conf");
    const fs::path intl = IntlFolder();
    Require(intl / "libfbintl.so", "character-set library");

    for (const char* sub : {"intl", "lock", "tmp"}) fs::create_directories(root_ / sub);
    fs::copy_file(kPackagePluginsConf, root_ / "plugins.conf");
    // Copies, not links: the engine looks for the library beside its root and will not follow a
    // link out of it.
    fs::copy_file(intl / "libfbintl.so", root_ / "intl" / "libfbintl.so");
    fs::copy_file(intl / "fbintl.conf", root_ / "intl" / "fbintl.conf");
    std::error_code ec;
    fs::copy_file(fs::path(kPackageRoot) / "firebird.msg", root_ / "firebird.msg", ec);  // texts only
    try {
        fs::copy_file(kPackageSecurityDb, root_ / "security3.fdb");
    } catch (const fs::filesystem_error& e) {
        throw Error(std::string("private server: cannot copy the package's security database (") + e.what() +
                    "); run as a user that may read it, e.g. a member of the group firebird");
    }

    port_ = FreeLocalPort();
    std::ofstream conf(root_ / "firebird.conf");
    conf << "RemoteServicePort = " << port_ << "\n"
         << "RemoteBindAddress = 127.0.0.1\n"
         << "SecurityDatabase = " << (root_ / "security3.fdb").string() << "\n";
    // Closing flushes the buffer, so a full disk shows in the stream state tested next; testing
    // before the close could miss it.
    conf.close();
    if (!conf) throw Error("private server: cannot write " + (root_ / "firebird.conf").string());

    // SYSDBA's password, set in our copy by the embedded engine of isql.
    password_ = MadeUpPassword();
    // The cd makes security3.fdb and isql.log resolve inside root_, and the variables in front of
    // isql give it the same root, lock and temp folders that the server gets later.
    const std::string command = "cd '" + root_.string() + "' && FIREBIRD='" + root_.string() + "' FIREBIRD_LOCK='" +
                                (root_ / "lock").string() + "' FIREBIRD_TMP='" + (root_ / "tmp").string() + "' " +
                                kIsql + " -q -user SYSDBA security3.fdb > isql.log 2>&1";
    FILE* isql = popen(command.c_str(), "w");
    if (!isql) throw Error("private server: cannot run isql");
    fprintf(isql, "create or alter user SYSDBA password '%s';\ncommit;\nquit;\n", password_.c_str());
    // pclose waits for isql to end, so the password is set and the security database released
    // before Launch starts the server on it. The log is searched as well as the exit status.
    const int rc = pclose(isql);
    const std::string log = ReadText(root_ / "isql.log");
    if (rc != 0 || log.find("failed") != std::string::npos)
        throw Error("private server: setting the SYSDBA password failed: " + log);
}

void PrivateServer::Launch() {
    const std::string log = (root_ / "server.log").string();
    // Taken before the fork, for the child to compare with.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) throw Error("private server: fork failed");
    if (pid_ == 0) {
        // The server goes with the process that started it, should that one die without stopping it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come; a changed parent id
        // shows that case. _exit is used in the child so that the parent's exit handlers and
        // copied output buffers are not run a second time.
        if (getppid() != parent) _exit(1);
        SetEngineEnvironment(root_);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        const int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, STDIN_FILENO);
        if (chdir(root_.c_str()) != 0) _exit(126);
        execl(kServerBinary, "firebird", static_cast<char*>(nullptr));
        // Reached only when execl fails. WaitUntilListening then reports the raw wait status,
        // where the exit code sits in the high byte: 127 shows as 32512, and 126 from the failed
        // chdir as 32256.
        _exit(127);
    }
}

void PrivateServer::WaitUntilListening() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // The process is looked at before the port, so a server that dies at start is reported at
        // once with its logs instead of after the 30 seconds.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has collected the child, and its id may now go to another process; Stop must
            // not signal it.
            pid_ = -1;
            throw Error("private server: " + std::string(kServerBinary) + " ended at start (status " +
                        std::to_string(status) + "): " + ReadText(root_ / "server.log") +
                        ReadText(root_ / "firebird.log"));
        }
        if (PortAccepts(port_)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw Error("private server: port " + std::to_string(port_) + " not accepting after 30 s: " +
                ReadText(root_ / "firebird.log"));
}

void PrivateServer::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 200 && !ended; ++i) {  // up to 10 s
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            // SIGKILL cannot be caught or ignored, so the wait below may block.
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!root_.empty()) {
        std::error_code ignored;
        // The folder goes last, since the running server keeps its databases and lock files in it.
        // Clearing root_ makes a further Stop do nothing.
        fs::remove_all(root_, ignored);
        root_.clear();
    }
}

}  // namespace qx::tools
