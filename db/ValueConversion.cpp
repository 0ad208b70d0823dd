/*
 * Turns a Variant into the one type a reader asks for, by visiting it with a set of lambdas, one
 * for each type it can hold. The lambdas lean on shared helpers for parsing text, printing doubles
 * and counting dates as days from kZeroDay. Integers and doubles read from text must parse to the
 * last character, or an Error quoting the text is thrown. No state is kept between calls.
 */
#include "db/ValueConversion.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/Error.h"

namespace qx {

namespace {

// Merges lambdas into one overloaded callable for std::visit. An exact parameter type wins over a
// conversion, so an int64_t does not slip into the double case.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Cuts spaces and control characters from both ends. The unsigned cast matters: Windows-1251
// letters are negative as signed char and would be cut as well.
std::string TrimmedText(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Accepts an optional sign and then digits only: " -42 " gives -42, while "12.5", "+" and empty
// text throw.
int64_t ParseWholeNumber(const std::string& text) {
    const std::string t = TrimmedText(text);
    size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
    bool ok = i < t.size();
    for (size_t k = i; k < t.size(); ++k) ok = ok && std::isdigit(static_cast<unsigned char>(t[k]));
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long value = ok ? std::strtoll(t.c_str(), nullptr, 10) : 0;
    if (!ok || errno == ERANGE) throw Error(ToCp1251("Значение '") + text + ToCp1251("' не является целым числом"));
    return value;
}

// Whole values below 1e15 in size print as integers, so 3.0 gives "3"; the bound also keeps the
// cast in range. Others get up to 15 significant digits, which prints 0.1 as "0.1" and 1e15 as
// "1e+15".
std::string DoubleText(double d) {
    if (d == std::trunc(d) && std::fabs(d) < 1e15) return fmt::format("{}", static_cast<int64_t>(d));
    return fmt::format("{:.15g}", d);
}

double ParseNumber(const std::string& text) {
    const std::string t = TrimmedText(text);
    char* end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    // Empty text needs its own test: strtod stops at once on the terminator, which looks like a
    // full parse. "12abc" stops at 'a' and is refused.
    if (t.empty() || *end != '\0') throw Error(ToCp1251("Значение '") + text + ToCp1251("' не является числом"));
    return d;
}

// Days since 30 December 1899 and the fraction of the day: the old client's date as a number.
double DaysOf(const DateTime& t) { return (t.day - DateTime::kZeroDay) + t.timeOfDay / 864000000.0; }

}  // namespace

int64_t ToInt64(const Variant& value) {
    return std::visit(Overloaded{
                          [](Null) -> int64_t { return 0; },
                          [](int64_t x) { return x; },
                          [](double x) -> int64_t {
                              // Cut before the range test, so -2.7 becomes -2 and the message
                              // shows the cut value.
                              const double d = std::trunc(x);
                              // 2^63 is exact as a double; anything at or beyond it has no 64-bit form.
                              if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
                                  throw Error(ToCp1251("Значение ") + DoubleText(d) +
                                              ToCp1251(" не умещается в целое число"));
                              // The cast is defined only inside the range tested above; NaN fails
                              // both comparisons there and so throws too.
                              return static_cast<int64_t>(d);
                          },
                          [](const Currency& c) { return c.Truncated(); },
                          [](const std::string& s) { return ParseWholeNumber(s); },
                          [](const DateTime& t) -> int64_t { return t.day - DateTime::kZeroDay; },
                      },
                      value);
}

std::string ToText(const Variant& value) {
    return std::visit(Overloaded{
                          [](Null) { return std::string(); },
                          [](int64_t x) { return std::to_string(x); },
                          [](double x) { return DoubleText(x); },
                          [](const Currency& c) { return c.ToString(); },
                          [](const std::string& s) { return s; },
                          [](const DateTime& t) { return t.ToString(); },
                      },
                      value);
}

Currency ToCurrency(const Variant& value) {
    return std::visit(Overloaded{
                          [](Null) { return Currency{}; },
                          [](int64_t x) { return Currency::FromInteger(x); },
                          [](double x) { return Currency::FromDouble(x); },
                          [](const Currency& c) { return c; },
                          [](const std::string& s) { return Currency::Parse(s); },
                          [](const DateTime& t) { return Currency::FromInteger(t.day - DateTime::kZeroDay); },
                      },
                      value);
}

double ToDouble(const Variant& value) {
    return std::visit(Overloaded{
                          [](Null) { return 0.0; },
                          [](int64_t x) { return static_cast<double>(x); },
                          [](double x) { return x; },
                          [](const Currency& c) { return c.ToDouble(); },
                          [](const std::string& s) { return ParseNumber(s); },
                          [](const DateTime& t) { return DaysOf(t); },
                      },
                      value);
}

DateTime ToDateTime(const Variant& value) {
    // The inverse of DaysOf. Rounding down, not toward zero, keeps the time of day from going
    // negative: -1.25 splits into day -2 and 0.75, which is 648000000 units, or 18:00.
    const auto fromDays = [](double d) {
        const double whole = std::floor(d);
        DateTime t;
        t.day = DateTime::kZeroDay + static_cast<int32_t>(whole);
        t.timeOfDay = static_cast<uint32_t>(std::llround((d - whole) * 864000000.0));
        return t;
    };
    return std::visit(Overloaded{
                          [](Null) { return DateTime{}; },
                          [&](int64_t x) { return fromDays(static_cast<double>(x)); },
                          [&](double x) { return fromDays(x); },
                          [&](const Currency& c) { return fromDays(c.ToDouble()); },
                          [](const std::string& s) { return DateTime::Parse(TrimmedText(s)); },
                          [](const DateTime& t) { return t; },
                      },
                      value);
}

}  // namespace qx
