#include "db/Status.h"

#include <string>
#include <vector>

#include "db/EngineCodes.h"
#include "db/Error.h"

namespace qx {

static_assert(engine::io_error == isc_io_error && engine::bad_db_format == isc_bad_db_format &&
              engine::no_priv == isc_no_priv && engine::already_opened == isc_already_opened &&
              engine::lock_timeout == isc_lock_timeout && engine::io_open_err == isc_io_open_err &&
              engine::io_write_err == isc_io_write_err && engine::read_only_database == isc_read_only_database &&
              engine::dsql_relation_err == isc_dsql_relation_err && engine::dsql_field_err == isc_dsql_field_err);

bool HasError(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

void CheckStatus(const ISC_STATUS* status) {
    if (!HasError(status)) return;
    // The error codes of the vector: each isc_arg_gds entry (warnings follow isc_arg_end).
    std::vector<long> codes;
    for (const ISC_STATUS* v = status; *v != isc_arg_end;) {
        const ISC_STATUS kind = *v++;
        if (kind == isc_arg_gds) codes.push_back(static_cast<long>(*v));
        v += kind == isc_arg_cstring ? 2 : 1;
    }
    std::string message;
    const ISC_STATUS* p = status;
    char line[1024];
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!message.empty()) message += "\n";
        message += line;
    }
    if (message.empty()) message = "Unknown database error";
    throw Error(message, std::move(codes));
}

}  // namespace qx
