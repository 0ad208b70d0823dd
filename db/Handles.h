#pragma once
// The client's handles, as the header declares them: integers on 64-bit Linux, pointers on Windows.
#include "db/ClientApi.h"
#include "db/Connection.h"
#include "db/Transaction.h"

namespace qx {

struct Connection::Handle {
    isc_db_handle value = 0;
};

struct Transaction::Handle {
    isc_tr_handle value = 0;
};

}  // namespace qx
