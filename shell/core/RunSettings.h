#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "db/EngineProfile.h"
#include "platform/SecretText.h"

namespace qx {

// Where the two database folders are and how to log in to both databases.
struct RunSettings {
    std::filesystem::path workingFolder;  // holds the folders "1" and "2"
    std::string user_name = "SYSDBA";
    SecretText password;  // never logged, shown or written anywhere
    std::string server;    // "host[/port]" of a running server; empty: the embedded engine
    std::string clientLibrary;  // the client library's file; empty: the system's usual one
    std::string engine;    // "interbase6" or "firebird": the servers are taken to be so; empty: asked
    // Where the server and the kind of server were given, for the messages that refuse them.
    std::string serverFrom = "QX_SERVER";
    std::string engineFrom = "QX_ENGINE";
};

// The client library's own convention: ISC_USER (default "SYSDBA") and ISC_PASSWORD; the server
// from QX_SERVER, the client library from QX_CLIENT_LIBRARY, the kind of server from QX_ENGINE. A
// variable set to nothing counts as not set, as a shell's "QX_ENGINE= program" means.
RunSettings SettingsFromEnvironment(const std::filesystem::path& workingFolder);

// A server address as the connection string takes it: "host" or "host/port", the host made of
// letters, digits, '.', '-' and '_', the port a number from 1 to 65535. Anything else throws Error
// naming the text and `from`, where it was given, so that no outside text can change which file is
// opened.
struct ServerAddress {
    std::string host;
    int port = 3050;  // the engine's own default when none is given
    bool portGiven = false;
};
ServerAddress ParseServerAddress(const std::string& text, const std::string& from = "QX_SERVER");

// The kind of server the settings name, checked; nothing when they leave it to the server to say.
// Throws Error naming the setting (engineFrom) for an unknown kind.
std::optional<EngineProfile> EngineFromSettings(const RunSettings& settings);
inline constexpr const char* kEngineKinds = "interbase6, firebird";

// The server as the connection takes it ("host" or "host/port", checked as above, naming serverFrom);
// empty for none.
std::string ServerName(const RunSettings& settings);

// "host[/port]:<absolute path>" through a server, the plain path without one.
std::string DatabasePath(const RunSettings& settings, const std::filesystem::path& file);

}  // namespace qx
