#pragma once
#include <filesystem>

#include "db/Connection.h"
#include "tools/private_server/PrivateServer.h"

namespace qx::test {

// The test process's private server, started on first use and stopped when the process ends.
// Throws Error saying why when it cannot start: the server tests then fail, they never pass unrun.
tools::PrivateServer& TestServer();

// The same connection settings, but through the test server as SYSDBA.
ConnectionParams ThroughServer(ConnectionParams local);

}  // namespace qx::test
