#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "db/Connection.h"
#include "tools/private_server/PrivateServer.h"

namespace qx::test {

// The test process's private server, started on first use and stopped when the process ends.
// Throws Error saying why when it cannot start: the server tests then fail, they never pass unrun.
tools::PrivateServer& TestServer();

// A test of the private server: it fails, and never passes unrun, when the server cannot start.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// The same connection settings, but through the test server as SYSDBA.
ConnectionParams ThroughServer(ConnectionParams local);

// A user of the test server who is neither SYSDBA nor the owner of any database, made in its
// security database by GrantPlainUser.
struct ServerUser {
    std::string name, password;
};
const ServerUser& PlainUser();
// The same connection settings through the test server, as that user.
ConnectionParams AsPlainUser(ConnectionParams local);

// Grants the plain user, as SYSDBA, every right on every table and generator of a database; with
// `schema`, the right to change tables as well (ALTER ANY TABLE).
void GrantPlainUser(const std::filesystem::path& database, bool schema);

}  // namespace qx::test
