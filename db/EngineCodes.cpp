/*
 * Compares the codes of EngineCodes.h with the constants of ibase.h at compile time, so a wrong
 * number stops the build; nothing here runs. A code added to the header needs its own comparison
 * here to be covered.
 */
#include "db/EngineCodes.h"

#include <ibase.h>

namespace qx::engine {

static_assert(io_error == isc_io_error && bad_db_format == isc_bad_db_format && no_priv == isc_no_priv &&
              already_opened == isc_already_opened && lock_timeout == isc_lock_timeout &&
              io_open_err == isc_io_open_err && io_write_err == isc_io_write_err &&
              read_only_database == isc_read_only_database && dsql_relation_err == isc_dsql_relation_err &&
              dsql_field_err == isc_dsql_field_err);
static_assert(wrong_ods == isc_wrong_ods && login == isc_login && net_lookup_err == isc_net_lookup_err &&
              network_error == isc_network_error && net_connect_err == isc_net_connect_err &&
              adm_task_denied == isc_adm_task_denied && string_truncation == isc_string_truncation);

}  // namespace qx::engine
