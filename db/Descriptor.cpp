/*
 * Allocates a zeroed XSQLDA for at least one column and records its capacity, against which
 * TooSmall compares.
 */
#include "db/Descriptor.h"

#include <new>

namespace qx {

Descriptor::Descriptor(int room) {
    if (room < 1) room = 1;
    auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(room)));
    if (!p) throw std::bad_alloc();
    p->version = SQLDA_VERSION1;
    p->sqln = static_cast<ISC_SHORT>(room);
    da_.reset(p);
}

}  // namespace qx
