#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// A fixed-point amount with four decimals, kept as a scaled 64-bit integer.
// Every conversion that loses digits rounds to the nearest 0.0001, an exact half to the even digit.
struct Currency {
    static constexpr int64_t kScale = 10000;
    int64_t units = 0;  // the value times 10000

    static constexpr Currency FromUnits(int64_t u) { return Currency{u}; }
    static Currency FromInteger(int64_t whole);
    // A double as the decimal it stands for (its shortest form), rounded; throws Error on NaN, infinity and
    // what does not fit.
    static Currency FromDouble(double value);
    // value * 10^scale, scale as the engine gives it (negative for decimals).
    static Currency FromScaled(int64_t value, int scale);
    // "12", "-3.5", "0.00005"; throws Error on anything else.
    static Currency Parse(std::string_view text);

    double ToDouble() const { return static_cast<double>(units) / kScale; }
    int64_t Truncated() const { return units / kScale; }  // whole part, toward zero
    // value as a scaled integer of the given engine scale, rounded half to even.
    int64_t ToScaled(int scale) const;
    std::string ToString() const;  // "3.3333", "-2", "0.5"

    // The quotient at full precision, rounded to 0.0001 half to even. Throws Error on a zero divisor.
    Currency DividedBy(Currency divisor) const;

    friend auto operator<=>(const Currency&, const Currency&) = default;
};

}  // namespace qx
