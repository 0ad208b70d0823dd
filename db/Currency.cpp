#include "db/Currency.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/Error.h"

namespace qx {
namespace {

constexpr int64_t Pow10(int n) {
    int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

[[noreturn]] void OutOfRange() { throw Error(ToCp1251("Денежное значение вне допустимого диапазона.")); }

// An unsigned 128-bit number as two halves: the product of two 64-bit magnitudes, for the divisions
// at full precision (there is no 128-bit integer type on every target).
struct Wide {
    uint64_t high = 0, low = 0;
};

Wide Multiply(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32, bLow = b & 0xffffffffu, bHigh = b >> 32;
    const uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    const uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xffffffffu)};
}

// n / d and its remainder, bit by bit; the quotient must fit 64 bits (checked).
uint64_t Divide(Wide n, uint64_t d, uint64_t& remainder) {
    if (n.high >= d) OutOfRange();
    uint64_t r = n.high, q = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (r >> 63) != 0;
        r = (r << 1) | ((n.low >> bit) & 1);
        q <<= 1;
        if (carry || r >= d) {
            r -= d;
            q |= 1;
        }
    }
    remainder = r;
    return q;
}

uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// a * b / c rounded to the nearest integer, an exact half to the even one; throws when the result has
// no 64-bit form.
int64_t MulDivHalfEven(int64_t a, int64_t b, int64_t c) {
    if (c == 0) throw Error(ToCp1251("Деление на ноль."));
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    const uint64_t divisor = Magnitude(c);
    uint64_t remainder = 0;
    uint64_t q = Divide(Multiply(Magnitude(a), Magnitude(b)), divisor, remainder);
    // Compare twice the remainder with the divisor without overflowing.
    if (remainder > divisor - remainder || (remainder == divisor - remainder && (q & 1) != 0)) ++q;
    if (negative) {
        if (q > static_cast<uint64_t>(INT64_MAX) + 1) OutOfRange();
        return q == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(q);
    }
    if (q > static_cast<uint64_t>(INT64_MAX)) OutOfRange();
    return static_cast<int64_t>(q);
}

[[noreturn]] void NotCurrency(std::string_view text) {
    throw Error(ToCp1251("Значение '") + std::string(text) + ToCp1251("' не является денежной суммой."));
}

}  // namespace

Currency Currency::FromInteger(int64_t whole) { return Currency{MulDivHalfEven(whole, kScale, 1)}; }

// A dialect-1 NUMERIC(15,2) is a DOUBLE PRECISION: the amount it holds is the shortest decimal that reads
// back as the same double (what the old program wrote and what isql shows), rounded as Parse rounds it.
// Multiplying the double by 10000 instead rounds twice (0.00015 became 0.0001) and, past 2^53 units,
// loses the last units (9999999999999.99 gained 0.0004).
Currency Currency::FromDouble(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) OutOfRange();  // 1e15 is past the largest amount
    if (std::fabs(value) < 1e-5) return Currency{};  // under half a unit; keeps the text below short
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (written.ec != std::errc()) OutOfRange();
    return Parse(std::string_view(text, static_cast<size_t>(written.ptr - text)));
}

Currency Currency::FromScaled(int64_t value, int scale) {
    const int shift = 4 + scale;  // scale -2 means value/100: multiply by 100 to reach four decimals
    if (shift >= 0) return Currency{MulDivHalfEven(value, Pow10(shift), 1)};
    return Currency{MulDivHalfEven(value, 1, Pow10(-shift))};
}

int64_t Currency::ToScaled(int scale) const {
    const int shift = -4 - scale;  // scale -6 needs two more digits
    if (shift >= 0) return MulDivHalfEven(units, Pow10(shift), 1);
    return MulDivHalfEven(units, 1, Pow10(-shift));
}

Currency Currency::Parse(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    const std::string_view t = text.substr(b, e - b);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // The whole part, four decimals, and what decides the rounding: the fifth decimal and whether any
    // digit after it is not zero.
    uint64_t units = 0;
    int decimals = 0, fifth = 0;
    bool any = false, point = false, sticky = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            any = true;
            const int digit = c - '0';
            if (!point) {
                if (units > (static_cast<uint64_t>(INT64_MAX) - 9) / 10) OutOfRange();
                units = units * 10 + digit;
            } else if (decimals < 4) {
                units = units * 10 + digit;
                ++decimals;
            } else if (decimals == 4) {
                fifth = digit;
                ++decimals;
            } else {
                sticky = sticky || digit != 0;
            }
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
            if (units > static_cast<uint64_t>(INT64_MAX) / kScale) OutOfRange();
        } else {
            NotCurrency(text);
        }
    }
    if (!any) NotCurrency(text);
    if (!point && units > static_cast<uint64_t>(INT64_MAX) / kScale) OutOfRange();
    for (int k = std::min(decimals, 4); k < 4; ++k) units *= 10;
    if (fifth > 5 || (fifth == 5 && (sticky || (units & 1) != 0))) ++units;
    if (units > static_cast<uint64_t>(INT64_MAX)) OutOfRange();
    const int64_t value = static_cast<int64_t>(units);
    return Currency{negative ? -value : value};
}

std::string Currency::ToString() const {
    const uint64_t magnitude = Magnitude(units);
    const uint64_t whole = magnitude / kScale, frac = magnitude % kScale;
    std::string s = units < 0 ? "-" : "";
    s += std::to_string(whole);
    if (frac != 0) {
        std::string f = fmt::format("{:04}", frac);
        while (f.back() == '0') f.pop_back();
        s += "." + f;
    }
    return s;
}

Currency Currency::DividedBy(Currency divisor) const { return Currency{MulDivHalfEven(units, kScale, divisor.units)}; }

}  // namespace qx
