#pragma once
// The client library's entry points, resolved by name when the library is loaded. Only db/ includes
// this (and so <ibase.h>).
#include <ibase.h>

#include <string>

namespace qx {

struct ClientApi {
#define QX_ENTRY(name) decltype(&::name) name = nullptr
    // Every client from InterBase 6 on has these.
    QX_ENTRY(isc_attach_database);
    QX_ENTRY(isc_create_database);
    QX_ENTRY(isc_detach_database);
    QX_ENTRY(isc_drop_database);
    QX_ENTRY(isc_database_info);
    QX_ENTRY(isc_start_multiple);
    QX_ENTRY(isc_commit_transaction);
    QX_ENTRY(isc_commit_retaining);
    QX_ENTRY(isc_rollback_transaction);
    QX_ENTRY(isc_rollback_retaining);
    QX_ENTRY(isc_dsql_allocate_statement);
    QX_ENTRY(isc_dsql_prepare);
    QX_ENTRY(isc_dsql_describe);
    QX_ENTRY(isc_dsql_describe_bind);
    QX_ENTRY(isc_dsql_sql_info);
    QX_ENTRY(isc_dsql_execute);
    QX_ENTRY(isc_dsql_execute2);
    QX_ENTRY(isc_dsql_fetch);
    QX_ENTRY(isc_dsql_free_statement);
    QX_ENTRY(isc_create_blob2);
    QX_ENTRY(isc_open_blob2);
    QX_ENTRY(isc_get_segment);
    QX_ENTRY(isc_put_segment);
    QX_ENTRY(isc_close_blob);
    QX_ENTRY(isc_cancel_blob);
    // Declared deprecated in the header, but the only way to read an error from an older client.
    ISC_LONG(ISC_EXPORT* isc_interprete)(ISC_SCHAR*, ISC_STATUS**) = nullptr;
    // Later clients only; the layer does without them.
    QX_ENTRY(fb_interpret);              // Firebird 2.0: the bounded form of isc_interprete
    QX_ENTRY(fb_shutdown_callback);      // Firebird 2.1: lets us refuse shutdowns on signals
    QX_ENTRY(fb_cancel_operation);       // Firebird 2.5, whose clients take UTF-8 file names
    QX_ENTRY(isc_get_client_version);    // Firebird 1.5
#undef QX_ENTRY

    std::string file;      // the library as the system loaded it
    std::string version;   // as the library or its file says; empty when neither does
    bool takesUtf8FileNames = false;
};

// The loaded client library; loads it on first use (see UseClientLibrary), throwing Error with the
// program's message when there is none.
const ClientApi& Client();

}  // namespace qx
