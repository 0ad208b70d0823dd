#pragma once

namespace qx {

// A "?" marker of a prepared statement as the engine described it, before any value was laid into it.
struct MarkerType {
    int type = 0;  // SQL_*, without the nullable bit
    short length = 0, scale = 0, subtype = 0;
};

}  // namespace qx
