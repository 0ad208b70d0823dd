#include "shell/core/RunSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace qx {
namespace {

// Sets or clears an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsFromEnvironment, FollowsTheClientLibrarysVariables) {
    struct Case {
        const char* user;
        const char* password;
        std::string expectedUser, expectedPassword;
    };
    const Case cases[] = {
        {nullptr, nullptr, "SYSDBA", ""},
        {"", nullptr, "SYSDBA", ""},
        {"operator", "secret", "operator", "secret"},
    };
    for (const Case& c : cases) {
        ScopedEnv user("ISC_USER", c.user);
        ScopedEnv password("ISC_PASSWORD", c.password);
        const RunSettings s = SettingsFromEnvironment("/data/conv");
        EXPECT_EQ(s.workingFolder, "/data/conv");
        EXPECT_EQ(s.user_name, c.expectedUser);
        EXPECT_EQ(s.password, c.expectedPassword);
    }
}

}  // namespace
}  // namespace qx
