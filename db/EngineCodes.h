#pragma once

namespace qx::engine {

// The engine's status codes that callers outside the database layer classify failures by
// (the isc_* values of the client library; checked against its header in EngineCodes.cpp).
inline constexpr long kIoError = 335544344;          // isc_io_error: a file could not be opened, read or written
inline constexpr long kWrongOds = 335544379;         // isc_wrong_ods: on-disk structure of another engine version
inline constexpr long kLogin = 335544472;            // isc_login: user name or password not accepted
inline constexpr long kNetLookupError = 335544704;   // isc_net_lookup_err: host name unknown
inline constexpr long kNetworkError = 335544721;     // isc_network_error: server not reached
inline constexpr long kNetConnectError = 335544722;  // isc_net_connect_err: connection refused

}  // namespace qx::engine
