#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "db/Currency.h"
#include "db/DateTime.h"

namespace qx {

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};

// A value of any column type, NULL included; text is Windows-1251 bytes.
using Variant = std::variant<Null, int64_t, double, Currency, std::string, DateTime>;

inline bool IsNull(const Variant& v) { return std::holds_alternative<Null>(v); }

}  // namespace qx
