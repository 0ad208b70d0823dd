#include "db/Currency.h"

#include <cmath>
#include <fmt/format.h>

#include "db/Error.h"

namespace qx {
namespace {

constexpr int64_t Pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

// Quotient of a / b rounded to the nearest integer, an exact half to the even one.
__int128 DivideHalfEven(__int128 a, __int128 b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    __int128 r = a % b;
    if (r == 0) return q;
    __int128 twice = (r < 0 ? -r : r) * 2;
    int sign = (a < 0) ? -1 : 1;
    if (twice > b || (twice == b && (q % 2 != 0))) q += sign;
    return q;
}

int64_t Checked(__int128 v) {
    if (v > INT64_MAX || v < INT64_MIN) throw Error("Currency value out of range");
    return static_cast<int64_t>(v);
}

}  // namespace

Currency Currency::FromInteger(int64_t whole) { return Currency{Checked(static_cast<__int128>(whole) * kScale)}; }

Currency Currency::FromDouble(double value) {
    // The default rounding mode rounds an exact half to even.
    double scaled = std::nearbyint(value * kScale);
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18) throw Error("Currency value out of range");
    return Currency{static_cast<int64_t>(scaled)};
}

Currency Currency::FromScaled(int64_t value, int scale) {
    int shift = 4 + scale;  // scale -2 means value/100: multiply by 100 to reach four decimals
    if (shift >= 0) return Currency{Checked(static_cast<__int128>(value) * Pow10(shift))};
    return Currency{Checked(DivideHalfEven(value, Pow10(-shift)))};
}

int64_t Currency::ToScaled(int scale) const {
    int shift = -4 - scale;  // scale -6 needs two more digits
    if (shift >= 0) return Checked(static_cast<__int128>(units) * Pow10(shift));
    return Checked(DivideHalfEven(units, Pow10(-shift)));
}

Currency Currency::Parse(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    std::string_view t = text.substr(b, e - b);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    __int128 digits = 0;
    int decimals = 0;
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (digits > (__int128)INT64_MAX * 1000) throw Error(fmt::format("'{}' is not a valid currency value", text));
            digits = digits * 10 + (c - '0');
            if (point) ++decimals;
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            throw Error(fmt::format("'{}' is not a valid currency value", text));
        }
    }
    if (!any) throw Error(fmt::format("'{}' is not a valid currency value", text));
    if (negative) digits = -digits;
    if (decimals <= 4) return Currency{Checked(digits * Pow10(4 - decimals))};
    __int128 divisor = 1;
    for (int k = 4; k < decimals; ++k) divisor *= 10;
    return Currency{Checked(DivideHalfEven(digits, divisor))};
}

std::string Currency::ToString() const {
    uint64_t magnitude = units < 0 ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    uint64_t whole = magnitude / kScale, frac = magnitude % kScale;
    std::string s = (units < 0 ? "-" : "") + std::to_string(whole);
    if (frac != 0) {
        std::string f = fmt::format("{:04}", frac);
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return s;
}

Currency Currency::DividedBy(Currency divisor) const {
    if (divisor.units == 0) throw Error("Division by zero");
    return Currency{Checked(DivideHalfEven(static_cast<__int128>(units) * kScale, divisor.units))};
}

}  // namespace qx
