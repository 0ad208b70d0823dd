#pragma once
#include <string>
#include <string_view>

#include "db/ClientApi.h"

namespace qx {

// Where a blob lives: the attachment and transaction it is read or written in, and the database's name
// for errors.
struct BlobPlace {
    isc_db_handle* database;
    isc_tr_handle* transaction;
    const std::string& name;
};

// A blob's whole contents by its id.
std::string ReadBlob(const BlobPlace& place, ISC_QUAD id);
// A new blob holding `bytes`; its id, to be sent as a parameter in the same transaction.
ISC_QUAD WriteBlob(const BlobPlace& place, std::string_view bytes);

}  // namespace qx
