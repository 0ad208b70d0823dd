#pragma once
#include <string>

namespace qx {

// The database client library is loaded at run time, once per process, on first use: the file named
// here, or else the system's usual one (fbclient.dll or gds32.dll on Windows, libfbclient.so.2
// elsewhere). Call before the first database is opened; naming another file once one is loaded fails.
void UseClientLibrary(const std::string& file);

// The loaded library, loading it now if need be; throws Error with the program's message (naming the
// files looked for and the setting that picks another) when there is none.
struct ClientLibraryInfo {
    std::string file;     // the file the system loaded
    std::string version;  // empty when neither the library nor its file tells
    bool takesUtf8FileNames = false;
};
ClientLibraryInfo LoadedClientLibrary();

}  // namespace qx
