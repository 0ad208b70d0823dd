#include "server/TestServer.h"

#include <memory>

namespace qx::test {

tools::PrivateServer& TestServer() {
    static const std::unique_ptr<tools::PrivateServer> server = std::make_unique<tools::PrivateServer>();
    return *server;
}

ConnectionParams ThroughServer(ConnectionParams local) {
    local.server = TestServer().Address();
    local.path = std::filesystem::absolute(local.path);
    local.user_name = "SYSDBA";
    local.password = TestServer().Password();
    return local;
}

}  // namespace qx::test
