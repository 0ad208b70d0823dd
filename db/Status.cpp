#include "db/Status.h"

#include <algorithm>
#include <string>
#include <vector>

#include "db/Error.h"

namespace qx {

bool HasError(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

void CheckStatus(const ISC_STATUS* status, const std::string& database) {
    if (!HasError(status)) return;
    // The error codes of the vector: each isc_arg_gds entry (warnings follow isc_arg_end); and the
    // texts that follow the first of each code.
    std::vector<long> codes;
    std::vector<Error::EngineArgument> arguments;
    bool repeated = false;
    for (const ISC_STATUS* v = status; *v != isc_arg_end;) {
        const ISC_STATUS kind = *v++;
        if (kind == isc_arg_gds) {
            repeated = std::find(codes.begin(), codes.end(), static_cast<long>(*v)) != codes.end();
            codes.push_back(static_cast<long>(*v));
        } else if (!codes.empty() && !repeated) {
            if (kind == isc_arg_string) arguments.push_back({codes.back(), reinterpret_cast<const char*>(*v)});
            if (kind == isc_arg_cstring)
                arguments.push_back({codes.back(), std::string(reinterpret_cast<const char*>(v[1]),
                                                               static_cast<std::size_t>(v[0]))});
            if (kind == isc_arg_number) arguments.push_back({codes.back(), std::to_string(*v)});
        }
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
    throw Error(message, std::move(codes), database, std::move(arguments));
}

}  // namespace qx
