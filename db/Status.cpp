#include "db/Status.h"

#include <string>
#include <vector>

#include "db/Error.h"

namespace qx {

bool HasError(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

void CheckStatus(const ISC_STATUS* status, const std::string& database) {
    if (!HasError(status)) return;
    // The error codes of the vector: each isc_arg_gds entry (warnings follow isc_arg_end).
    std::vector<long> codes;
    for (const ISC_STATUS* v = status; *v != isc_arg_end;) {
        const ISC_STATUS kind = *v++;
        if (kind == isc_arg_gds) codes.push_back(static_cast<long>(*v));
        v += kind == isc_arg_cstring ? 2 : 1;
    }
    const ClientApi& client = Client();
    std::string message;
    const ISC_STATUS* p = status;
    // Older clients have only the unbounded form; their lines are far shorter than this.
    char line[1024];
    auto next = [&] {
        if (client.fb_interpret) return client.fb_interpret(line, sizeof line, &p);
        return client.isc_interprete(line, const_cast<ISC_STATUS**>(&p));
    };
    while (next() > 0) {
        if (!message.empty()) message += "\n";
        message += line;
    }
    if (message.empty()) message = "Unknown database error";
    throw Error(message, std::move(codes), database);
}

}  // namespace qx
