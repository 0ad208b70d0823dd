#pragma once
// The client library's entry points, resolved by name when the library is loaded. Only db/ includes
// this (and so <ibase.h>).
#include <ibase.h>

#include <string>

namespace qx {

struct ClientApi {
// One pointer per entry point the program calls, typed by ibase.h's declaration. ibase.h marks
// isc_interprete deprecated, but an older client reads its errors through nothing else.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define QX_CLIENT_ENTRY(name, words, client, need, file) QX_CLIENT_POINTER_##need(name)
#define QX_CLIENT_POINTER_REQUIRED(name) decltype(&::name) name = nullptr;
#define QX_CLIENT_POINTER_OPTIONAL(name) decltype(&::name) name = nullptr;  // null when the client lacks it
#define QX_CLIENT_POINTER_PROBE(name)
#include "db/ClientEntryPoints.h"
#undef QX_CLIENT_ENTRY
#undef QX_CLIENT_POINTER_REQUIRED
#undef QX_CLIENT_POINTER_OPTIONAL
#undef QX_CLIENT_POINTER_PROBE
#pragma GCC diagnostic pop

    std::string file;      // the library as the system loaded it
    std::string version;   // as the library or its file says; empty when neither does
    bool takesUtf8FileNames = false;
};

// The loaded client library; loads it on first use (see UseClientLibrary), throwing Error with the
// program's message when there is none.
const ClientApi& Client();

}  // namespace qx
