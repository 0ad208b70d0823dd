#pragma once

namespace qx::engine {

// The engine's status codes (isc_* of the client library) that the program tells apart, for
// Error::HasEngineCode outside db/. Checked against the library's own values in EngineCodes.cpp.
inline constexpr long io_error = 335544344L;            // a file could not be opened, read or written
inline constexpr long bad_db_format = 335544323L;       // the file is no database
inline constexpr long no_priv = 335544352L;             // no right: to a table or generator, or to write the file
inline constexpr long already_opened = 335545107L;      // another program has the file open
inline constexpr long lock_timeout = 335544510L;        // another program holds a lock
inline constexpr long io_open_err = 335544734L;
inline constexpr long io_write_err = 335544737L;
inline constexpr long read_only_database = 335544765L;  // the database is set read-only
inline constexpr long dsql_relation_err = 335544580L;   // table unknown
inline constexpr long dsql_field_err = 335544578L;      // column unknown
inline constexpr long wrong_ods = 335544379L;           // on-disk structure of another engine version
inline constexpr long login = 335544472L;               // user name or password not accepted
inline constexpr long net_lookup_err = 335544704L;      // host name unknown
inline constexpr long network_error = 335544721L;       // server not reached
inline constexpr long net_connect_err = 335544722L;     // connection refused
inline constexpr long adm_task_denied = 335544788L;     // only the database's owner or SYSDBA may
inline constexpr long string_truncation = 335544914L;   // a text longer than its column or parameter

}  // namespace qx::engine
