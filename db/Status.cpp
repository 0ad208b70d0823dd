#include "db/Status.h"

#include <string>

#include "db/Error.h"

namespace qx {

bool HasError(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

void CheckStatus(const ISC_STATUS* status) {
    if (!HasError(status)) return;
    std::string message;
    const ISC_STATUS* p = status;
    char line[1024];
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!message.empty()) message += "\n";
        message += line;
    }
    if (message.empty()) message = "Unknown database error";
    throw Error(message);
}

}  // namespace qx
