#pragma once
#include <filesystem>
#include <string>

namespace qx {

// Where the two database folders are and how to log in to both databases.
struct RunSettings {
    std::filesystem::path workingFolder;  // holds the folders "1" and "2"
    std::string user_name = "SYSDBA";
    std::string password;  // never logged or shown
    std::string server;    // "host[/port]" of a running server; empty: the embedded engine
};

// The client library's own convention: ISC_USER (default "SYSDBA") and ISC_PASSWORD; the server
// from QX_SERVER.
RunSettings SettingsFromEnvironment(const std::filesystem::path& workingFolder);

// A server address as the connection string takes it: "host" or "host/port", the host made of
// letters, digits, '.', '-' and '_', the port a number from 1 to 65535. Anything else throws Error
// naming the text, so that no outside text can change which file is opened.
struct ServerAddress {
    std::string host;
    int port = 3050;  // the engine's own default when none is given
    bool portGiven = false;
};
ServerAddress ParseServerAddress(const std::string& text);

// The server as the connection takes it ("host" or "host/port", checked as above); empty for none.
std::string ServerName(const RunSettings& settings);

// "host[/port]:<absolute path>" through a server, the plain path without one.
std::string DatabasePath(const RunSettings& settings, const std::filesystem::path& file);

}  // namespace qx
