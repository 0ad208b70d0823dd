#pragma once
#include <cstdlib>
#include <memory>

#include "db/ClientApi.h"

namespace qx {

// The engine's description of a statement's columns or markers (an XSQLDA), owned.
class Descriptor {
public:
    explicit Descriptor(int room = 1);

    XSQLDA* Get() { return da_.get(); }
    int Count() const { return da_->sqld; }              // what the statement has
    bool TooSmall() const { return da_->sqld > da_->sqln; }  // describe again with room for Count()
    XSQLVAR& operator[](int i) { return da_->sqlvar[i]; }
    const XSQLVAR& operator[](int i) const { return da_->sqlvar[i]; }

private:
    struct Free {
        void operator()(XSQLDA* p) const { std::free(p); }
    };
    std::unique_ptr<XSQLDA, Free> da_;
};

// The type without its nullable bit.
inline int BaseType(const XSQLVAR& v) { return v.sqltype & ~1; }

}  // namespace qx
