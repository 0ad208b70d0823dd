/*
 * Checks how run settings are taken from the environment and how a server address is parsed and
 * joined to a database path. The environment tests set variables through ScopedEnv and then call
 * SettingsFromEnvironment, so the guards must be alive at the call. The address tests use no
 * environment, though a refusal must still name QX_SERVER in its message.
 */
#include "shell/core/RunSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "db/Error.h"
#include "support/ScopedEnv.h"

namespace qx {
namespace {

using test::ScopedEnv;

TEST(SettingsFromEnvironment, FollowsTheClientLibrarysVariables) {
    struct Case {
        const char* user;
        const char* password;
        std::string expectedUser, expectedPassword;
    };
    // An empty ISC_USER counts like a missing one: both give SYSDBA. A missing password stays
    // empty rather than getting a default.
    const Case cases[] = {
        {nullptr, nullptr, "SYSDBA", ""},
        {"", nullptr, "SYSDBA", ""},
        {"operator", "secret", "operator", "secret"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that both guards end with their case, before the next one
        // sets its own values.
        ScopedEnv user("ISC_USER", c.user);
        ScopedEnv password("ISC_PASSWORD", c.password);
        const RunSettings s = SettingsFromEnvironment("/data/conv");
        EXPECT_EQ(s.workingFolder, "/data/conv");
        EXPECT_EQ(s.user_name, c.expectedUser);
        EXPECT_EQ(s.password.Text(), c.expectedPassword);
    }
}

TEST(SettingsFromEnvironment, TakesTheServerFromQxServer) {
    {
        // The inner block ends this guard before the second one takes over the same variable.
        ScopedEnv server("QX_SERVER", nullptr);
        EXPECT_EQ(SettingsFromEnvironment("/data/conv").server, "");
    }
    ScopedEnv server("QX_SERVER", "dbhost/3051");
    EXPECT_EQ(SettingsFromEnvironment("/data/conv").server, "dbhost/3051");
}

TEST(DatabasePath, PutsTheServerBeforeTheAbsolutePath) {
    RunSettings settings;
    // With no server the path stays bare, without a leading colon.
    EXPECT_EQ(DatabasePath(settings, "/data/conv/1/Qx.gdb"), "/data/conv/1/Qx.gdb");
    settings.server = "dbhost";
    EXPECT_EQ(DatabasePath(settings, "/data/conv/1/Qx.gdb"), "dbhost:/data/conv/1/Qx.gdb");
    // A port stays in the prefix as written, before the colon that starts the path.
    settings.server = "10.0.0.5/3051";
    EXPECT_EQ(DatabasePath(settings, "/data/conv/2/QX.GDB"), "10.0.0.5/3051:/data/conv/2/QX.GDB");
}

TEST(ParseServerAddress, TakesHostAndPortAndRefusesAnythingElse) {
    const ServerAddress plain = ParseServerAddress("db-1.example_site.local");
    EXPECT_EQ(plain.host, "db-1.example_site.local");
    EXPECT_EQ(plain.port, 3050);
    // portGiven tells the default 3050 from a port that was written out.
    EXPECT_FALSE(plain.portGiven);
    // 65535 is the highest port accepted; 0 and 65536 are refused below.
    const ServerAddress withPort = ParseServerAddress("127.0.0.1/65535");
    EXPECT_EQ(withPort.host, "127.0.0.1");
    EXPECT_EQ(withPort.port, 65535);
    EXPECT_TRUE(withPort.portGiven);

    // Each would change what is opened: another file, another protocol, an option of the client.
    for (const char* bad : {"", "/3050", "host/", "host/0", "host/65536", "host/30x", "host/3050/x",
                            "host:3050", "host:/etc/passwd", "C:", "ho st", "-host", "host\\share",
                            "inet://host", "host/3050:"}) {
        try {
            ParseServerAddress(bad);
            // ADD_FAILURE does not stop the test, so the remaining addresses are still tried.
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("QX_SERVER"), std::string::npos) << bad;
        }
    }
}

}  // namespace
}  // namespace qx
