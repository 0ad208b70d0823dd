/*
 * Gives the tests one Firebird server of their own and the settings to reach it, as SYSDBA or as a
 * plain user. Settings for a local file go through ThroughServer, which starts the server if need
 * be and replaces address, path and login; AsPlainUser then swaps the login. GrantPlainUser must
 * run before the first plain connection, since it creates that user.
 */
#include "server/TestServer.h"

#include <memory>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "db/Transaction.h"

namespace qx::test {

namespace {

// The names of a database's own tables or generators, blanks trimmed.
std::vector<std::string> Names(const ConnectionParams& params, const std::string& sql) {
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::vector<std::string> names;
    for (st.Run(sql); !st.Eof(); st.Next()) {
        std::string name = st.Column(0).AsText();
        // System tables pad names with blanks. For an all-blank name npos + 1 is 0, so the whole
        // text is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    st.Close();
    tr.Commit();
    return names;
}

}  // namespace

tools::PrivateServer& TestServer() {
    // Should the constructor throw, the static stays unset and the next call tries to start the
    // server again.
    static const std::unique_ptr<tools::PrivateServer> server = std::make_unique<tools::PrivateServer>();
    return *server;
}

void ServerTest::SetUp() {
    try {
        TestServer();
    } catch (const Error& e) {
        FAIL() << "the private Firebird server did not start: " << e.what();
    }
}

ConnectionParams ThroughServer(ConnectionParams local) {
    local.server = TestServer().Address();
    // The server is another process and may have another working directory, where a relative path
    // would lead elsewhere.
    local.path = std::filesystem::absolute(local.path);
    local.user_name = "SYSDBA";
    local.password = TestServer().Password();
    return local;
}

const ServerUser& PlainUser() {
    static const ServerUser user{"QXPLAIN", "plain-" + TestServer().Password()};
    return user;
}

ConnectionParams AsPlainUser(ConnectionParams local) {
    ConnectionParams params = ThroughServer(std::move(local));
    params.user_name = PlainUser().name;
    params.password = PlainUser().password;
    return params;
}

void GrantPlainUser(const std::filesystem::path& database, bool schema) {
    ConnectionParams local;
    local.path = database;
    const ConnectionParams params = ThroughServer(local);
    // A null system flag counts as 0, that is, as the database's own. Both lists are read before
    // the grants, on connections of their own.
    const std::vector<std::string> tables =
        Names(params, "select rdb$relation_name from rdb$relations where coalesce(rdb$system_flag, 0) = 0");
    const std::vector<std::string> generators =
        Names(params, "select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0");
    const std::string user = PlainUser().name;
    Connection db(params);
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    // Made here, where an attachment of SYSDBA's is at hand; a second time it only sets the password.
    st.Run("create or alter user " + user + " password '" + PlainUser().password + "'");
    for (const std::string& table : tables) st.Run("grant all on " + table + " to " + user);
    for (const std::string& generator : generators) st.Run("grant usage on generator " + generator + " to " + user);
    if (schema) {
        st.Run("grant alter any table to " + user);
    }
    st.Close();
    tr.Commit();
}

}  // namespace qx::test
