/* The client library's entry points, one a line: QX_CLIENT_ENTRY(name, words, client, need, file)
 *   words   the 32-bit stack words its arguments take (the stdcall argument count of its 32-bit Windows
 *           export), which is also its number of arguments;
 *   client  IB: every client from InterBase 6's gds32.dll on has it; FB: only Firebird's fbclient.dll;
 *   need    REQUIRED: the program refuses a client without it; OPTIONAL: the program does without it;
 *           PROBE: the program never calls it, only the tests' client probe does;
 *   file    FILE_NAME when it takes a database file name, CALLBACK when it takes a function of the
 *           program's for the client to call, else NO_FILE_NAME.
 * Plain C and nothing but these lines: the program's client layer (db/ClientApi.h, ClientLibrary.cpp)
 * and the test-only forwarding library and probe (tests/windows/) define QX_CLIENT_ENTRY and include it,
 * and the forwarding library's build reads its lines. One line adds an entry point everywhere. */
QX_CLIENT_ENTRY(isc_attach_database, 6, IB, REQUIRED, FILE_NAME)
QX_CLIENT_ENTRY(isc_create_database, 7, IB, REQUIRED, FILE_NAME)
QX_CLIENT_ENTRY(isc_detach_database, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_drop_database, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_database_info, 6, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_start_multiple, 4, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_commit_transaction, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_commit_retaining, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_rollback_transaction, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_rollback_retaining, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_allocate_statement, 3, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_prepare, 7, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_describe, 4, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_describe_bind, 4, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_sql_info, 6, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_execute, 5, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_execute2, 6, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_fetch, 4, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_dsql_free_statement, 3, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_create_blob2, 7, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_open_blob2, 7, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_get_segment, 5, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_put_segment, 4, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_close_blob, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_cancel_blob, 2, IB, REQUIRED, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_interprete, 2, IB, REQUIRED, NO_FILE_NAME) /* deprecated, but an older client has no other */
QX_CLIENT_ENTRY(isc_sqlcode, 1, IB, PROBE, NO_FILE_NAME)
QX_CLIENT_ENTRY(fb_interpret, 3, FB, OPTIONAL, NO_FILE_NAME)           /* Firebird 2.0: isc_interprete bounded */
QX_CLIENT_ENTRY(fb_shutdown_callback, 4, FB, OPTIONAL, CALLBACK)       /* 2.1: signal shutdowns refused */
QX_CLIENT_ENTRY(fb_cancel_operation, 3, FB, OPTIONAL, NO_FILE_NAME)    /* 2.5, whose clients take UTF-8 names */
QX_CLIENT_ENTRY(isc_get_client_version, 1, FB, OPTIONAL, NO_FILE_NAME) /* 1.5 */
QX_CLIENT_ENTRY(isc_get_client_major_version, 0, FB, PROBE, NO_FILE_NAME)
QX_CLIENT_ENTRY(isc_get_client_minor_version, 0, FB, PROBE, NO_FILE_NAME)
