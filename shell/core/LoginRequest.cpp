#include "shell/core/LoginRequest.h"

#include "db/Encoding.h"
#include "db/EngineCodes.h"
#include "platform/System.h"
#include "shell/core/ConversionRun.h"
#include "shell/core/OpenFailure.h"

namespace qx {

bool RefusedAtLogin(const Error& failure, const ConversionRun& run) {
    return failure.HasEngineCode(engine::login) && !run.HasReport();
}

void UseLogin(RunSettings& settings, const Login& login) {
    settings.user_name = login.userName;
    settings.password = login.password;
}

std::string LoginBoxText(const RunSettings& settings, bool again) {
    return LoginRefusedLine(settings.server, settings.user_name, again) + "\r" +
           ToCp1251(again ? "Проверьте имя пользователя и пароль и введите их ещё раз."
                          : "Введите имя пользователя и пароль для баз данных Tarvik 1 и Tarvik 2.");
}

std::string PasswordQuestion(const RunSettings& settings, bool again) {
    return LoginRefusedLine(settings.server, settings.user_name, again) + ToCp1251("\rПароль пользователя ") +
           os::Utf8ToCp1251(settings.user_name).value_or(settings.user_name) + ": ";
}

}  // namespace qx
