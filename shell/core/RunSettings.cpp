/*
 * Reads the run's settings from the environment, and checks and formats the server address for
 * connections and messages. SettingsFromEnvironment stores the texts unchecked; ParseServerAddress
 * and EngineFromSettings judge them on use, so a bad value surfaces there as an Error naming its
 * setting. ServerName rebuilds the address from its parsed parts, and DatabasePath puts the file's
 * path after it.
 */
#include "shell/core/RunSettings.h"

#include <algorithm>
#include <cctype>

#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"

namespace qx {

namespace {

// The colon and the slashes are left out on purpose: they separate host, port and path in a
// connection string, so a host containing one could change where the path begins.
bool IsHostChar(unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; }

// Outside text as a message shows it: printable ASCII, anything else as '?'.
std::string Printable(const std::string& text) {
    std::string shown;
    for (unsigned char c : text) shown += c >= ' ' && c < 0x7f ? static_cast<char>(c) : '?';
    return shown;
}

[[noreturn]] void BadAddress(const std::string& text, const std::string& from) {
    throw Error(ToCp1251("Неверный адрес сервера \"") + Printable(text) + "\" (" + from +
                ToCp1251(").\rУкажите его как имя_компьютера или имя_компьютера/порт, например localhost/3050."));
}

}  // namespace

RunSettings SettingsFromEnvironment(const std::filesystem::path& workingFolder) {
    RunSettings settings;
    settings.workingFolder = workingFolder;
    // The user needs its own test for empty, because an empty value must not displace the default
    // SYSDBA; for the other settings empty already means not set.
    if (auto user = os::Environment("ISC_USER"); user && !user->empty())
        settings.user_name = *user;
    settings.password = os::Environment("ISC_PASSWORD").value_or("");
    settings.server = os::Environment("QX_SERVER").value_or("");
    settings.clientLibrary = os::Environment("QX_CLIENT_LIBRARY").value_or("");
    settings.engine = os::Environment("QX_ENGINE").value_or("");
    return settings;
}

std::optional<EngineProfile> EngineFromSettings(const RunSettings& settings) {
    if (settings.engine.empty())
        return std::nullopt;
    if (auto profile = EngineProfile::FromSetting(settings.engine))
        return profile;
    throw Error(ToCp1251("Неизвестный вид сервера \"") + Printable(settings.engine) + "\" (" + settings.engineFrom +
                ToCp1251(").\rУкажите ") + kEngineKinds +
                ToCp1251(" или уберите настройку, чтобы программа спросила сервер сама."));
}

ServerAddress ParseServerAddress(const std::string& text, const std::string& from) {
    ServerAddress address;
    const std::size_t slash = text.find('/');
    // Without a slash, substr takes the whole text as the host. Only the first slash divides, so
    // "host/3050/x" leaves "3050/x" as the port, which the digit check refuses.
    address.host = text.substr(0, slash);
    if (address.host.empty() || address.host.size() > 253 || address.host.front() == '-' ||
        !std::all_of(address.host.begin(), address.host.end(), [](char c) { return IsHostChar(static_cast<unsigned char>(c)); }))
        BadAddress(text, from);
    if (slash != std::string::npos) {
        const std::string port = text.substr(slash + 1);
        // At most five digits keep std::stoi from overflowing: 99999 still converts and is then
        // refused by the range check.
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            BadAddress(text, from);
        address.port = std::stoi(port);
        if (address.port < 1 || address.port > 65535)
            BadAddress(text, from);
        address.portGiven = true;
    }
    return address;
}

std::string ServerName(const RunSettings& settings) {
    if (settings.server.empty())
        return {};
    const ServerAddress address = ParseServerAddress(settings.server, settings.serverFrom);
    // The port is written back from its number, so "host/03050" becomes "host/3050"; a port that
    // was not given is not added.
    return address.portGiven ? address.host + "/" + std::to_string(address.port) : address.host;
}

std::string DatabasePath(const RunSettings& settings, const std::filesystem::path& file) {
    if (settings.server.empty())
        return file.string();
    return ServerName(settings) + ":" + std::filesystem::absolute(file).string();
}

}  // namespace qx
