#pragma once
#include <string>

#include "db/Error.h"
#include "platform/SecretText.h"
#include "shell/core/RunSettings.h"

namespace qx {

class ConversionRun;

// A login for both databases, as a person gives it when a server refused the settings' one.
struct Login {
    std::string userName;  // UTF-8, as the settings hold it
    SecretText password;
};

// Whether the run ended because opening a database was refused for its login, and for nothing else:
// only then may the same run be tried again with another login. Such a run has touched nothing: the
// refusal comes while the databases are opened, before the checks; what was opened is rolled back and
// closed, the folder's claim let go, no working copy made and no report written.
bool RefusedAtLogin(const Error& failure, const ConversionRun& run);

// The settings' user name and password from now on.
void UseLogin(RunSettings& settings, const Login& login);

// What the login box says above its fields (Windows-1251): who refused which user, and what to type;
// `again` once a login typed into the box was refused too.
std::string LoginBoxText(const RunSettings& settings, bool again);

// The console's question (Windows-1251): the refusal's line, then "Пароль пользователя SYSDBA: ".
std::string PasswordQuestion(const RunSettings& settings, bool again);

}  // namespace qx
