#include "db/EngineCodes.h"

#include <ibase.h>

namespace qx::engine {

static_assert(kIoError == isc_io_error);
static_assert(kWrongOds == isc_wrong_ods);
static_assert(kLogin == isc_login);
static_assert(kNetLookupError == isc_net_lookup_err);
static_assert(kNetworkError == isc_network_error);
static_assert(kNetConnectError == isc_net_connect_err);

}  // namespace qx::engine
