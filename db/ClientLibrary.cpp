/*
 * Finds a usable client library, fills the table of its entry points and hands that one table to
 * every caller. The first call of Client() runs Load under the mutex, which tries the candidates
 * in order and keeps the first that has all the required entry points. The table is then published
 * through an atomic pointer, so later calls take no lock. UseClientLibrary has to come before that
 * first call to have a say in which file is loaded.
 */
#include "db/ClientLibrary.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "db/ClientApi.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "platform/System.h"

namespace qx {

namespace {

// The table's pointers lead into the library's code, so the two are kept together and live equally
// long.
struct Loaded {
    std::unique_ptr<os::Library> library;
    ClientApi api;
};

std::mutex mutex;
std::string chosenFile;              // guarded; empty: the system's usual library
std::unique_ptr<Loaded> loaded;      // guarded; set once, kept for the life of the process
std::atomic<const ClientApi*> ready; // every call goes through here, so no lock once loaded

// The client shuts every attachment down on SIGINT/SIGTERM unless a callback refuses; the program
// then could not roll the old database back, so signal shutdowns are refused.
int RefuseSignalShutdown(const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; }

// An absent symbol leaves the entry null, which is how callers recognise an optional function the
// client lacks.
template <typename Entry>
bool Resolve(const os::Library& library, Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(library.Symbol(name));
    return entry != nullptr;
}

// Every entry point the layer needs, or the name of the first one missing.
std::string ResolveAll(const os::Library& library, ClientApi& api) {
    // Only the first missing name is kept, though the remaining entries are still resolved.
    std::string missing;
#define QX_CLIENT_ENTRY(name, words, client, need, file) QX_RESOLVE_##need(name)
#define QX_RESOLVE_REQUIRED(name) \
    if (!Resolve(library, api.name, #name) && missing.empty()) missing = #name;
#define QX_RESOLVE_OPTIONAL(name) Resolve(library, api.name, #name);
#define QX_RESOLVE_PROBE(name)
#include "db/ClientEntryPoints.h"
#undef QX_CLIENT_ENTRY
#undef QX_RESOLVE_REQUIRED
#undef QX_RESOLVE_OPTIONAL
#undef QX_RESOLVE_PROBE
    return missing;
}

std::string Listed(const std::vector<std::filesystem::path>& files) {
    std::string text;
    for (const auto& f : files) {
        if (!text.empty()) text += ", ";
        text += os::Utf8(f);
    }
    return text;
}

std::unique_ptr<Loaded> Load(const std::string& chosen) {
    // A chosen file is the sole candidate: if it fails, the system's usual libraries are not tried
    // in its place.
    const std::vector<std::filesystem::path> candidates =
        chosen.empty() ? os::ClientLibraryCandidates() : std::vector<std::filesystem::path>{os::PathFromUtf8(chosen)};
    std::string reasons;  // the system's words, one line per file, for support
    for (const auto& file : candidates) {
        std::string problem;
        std::unique_ptr<os::Library> library = os::Library::Load(file, problem);
        if (!library) {
            reasons += os::Utf8(file) + ": " + problem + "\n";
            continue;
        }
        auto result = std::make_unique<Loaded>();
        const std::string missing = ResolveAll(*library, result->api);
        // The rejected candidate's table and library object are both dropped here, and the search
        // goes on with the next file.
        if (!missing.empty()) {
            reasons += os::Utf8(file) + ": no entry point " + missing + "\n";
            continue;
        }
        ClientApi& api = result->api;
        api.file = os::Utf8(library->File());
        if (api.isc_get_client_version) {
            char text[256] = {};
            api.isc_get_client_version(text);
            api.version = text;
        }
        // Clients without isc_get_client_version, or with an empty answer from it, are described
        // by the file's own version.
        if (api.version.empty()) api.version = library->FileVersion();
        api.takesUtf8FileNames = api.fb_cancel_operation != nullptr;
        os::PrepareClientFileNames();
        // Registered during loading, so the refusal is in place before Client() gives anyone the
        // means to attach. The mask limits it to the confirmation stage, where a nonzero answer
        // refuses the shutdown.
        if (api.fb_shutdown_callback) {
            ISC_STATUS_ARRAY status;
            api.fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
        }
        result->library = std::move(library);
        return result;
    }
    if (!chosen.empty())
        throw Error(reasons + ToCp1251("Не удалось загрузить клиентскую библиотеку сервера баз данных ") + chosen +
                    ToCp1251(", заданную в QX_CLIENT_LIBRARY.\rУкажите в QX_CLIENT_LIBRARY полный путь к fbclient.dll "
                             "или gds32.dll сервера (libfbclient.so.2 в Linux) или уберите эту настройку."));
    throw Error(reasons + ToCp1251("Не найдена клиентская библиотека сервера баз данных: искали ") +
                Listed(candidates) +
                ToCp1251(".\rУстановите клиент Firebird или InterBase (его ставит и сервер) или укажите полный путь к "
                         "библиотеке в переменной окружения QX_CLIENT_LIBRARY."));
}

}  // namespace

void UseClientLibrary(const std::string& file) {
    std::lock_guard lock(mutex);
    // The comparison is with the name asked for earlier, not the path loaded. After a default load
    // (empty name), even naming that very file is refused, while repeating the same name is
    // accepted.
    if (loaded && file != chosenFile)
        throw Error(ToCp1251("Клиентская библиотека ") + loaded->api.file +
                    ToCp1251(" уже загружена; другую можно выбрать только при новом запуске программы."));
    chosenFile = file;
}

const ClientApi& Client() {
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // filled table.
    if (const ClientApi* api = ready.load(std::memory_order_acquire)) return *api;
    std::lock_guard lock(mutex);
    // Checked again under the lock, since another thread may have finished loading while this one
    // waited. If Load throws, `loaded` stays null and the next call tries afresh. Load must not
    // call Client() itself: the mutex is not recursive.
    if (!loaded) {
        loaded = Load(chosenFile);
        ready.store(&loaded->api, std::memory_order_release);
    }
    return loaded->api;
}

ClientLibraryInfo LoadedClientLibrary() {
    const ClientApi& api = Client();
    return {api.file, api.version, api.takesUtf8FileNames};
}

}  // namespace qx
