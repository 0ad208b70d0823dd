/*
 * Converts between calendar dates or text and the engine's day number with its time of day. Parse
 * and FromDate both end in FromParts, so the range checks there cover either way in. ToString goes
 * back through ToDate, and both directions shift by the same constant between the 1970 and 1858
 * day counts.
 */
#include "db/DateTime.h"

#include <cstdio>
#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/Error.h"

namespace qx {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so January and February count with the year before and a leap day
    // falls at the year's end.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted first to land in the era below
    // it.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the distance from 0000-03-01 to 1970-01-01. For 1970-01-01 itself, era 4 and doe
    // 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Month 0 is March: mp 9 gives December, mp 10 gives January, which the next line puts in the
    // following year.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr int64_t kDayNumberOf1970 = 40587;  // 1970-01-01 counted from 1858-11-17

bool ValidDate(int y, int m, int d) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    // The month was checked above, so the index stays inside the table. 1900 gets 28 days in
    // February, 2000 gets 29.
    int last = kDays[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
    return d <= last;
}

}  // namespace

DateTime DateTime::FromDate(int year, int month, int day) { return FromParts(year, month, day, 0, 0, 0); }

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, int tenThousandths) {
    if (!ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || tenThousandths < 0 || tenThousandths > 9999)
        throw Error(ToCp1251("Неверная дата ") + fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", day, month, year,
                                                                 hour, minute, second) + ".");
    DateTime t;
    // 1899-12-30 is -25569 days from 1970, so it is stored as 15018, which is kZeroDay.
    t.day = static_cast<int32_t>(DaysFromCivil(year, month, day) + kDayNumberOf1970);
    // The largest value, 23:59:59.9999, is 863999999 and fits an int.
    t.timeOfDay = static_cast<uint32_t>(((hour * 60 + minute) * 60 + second) * 10000 + tenThousandths);
    return t;
}

DateTime DateTime::Parse(std::string_view text) {
    std::string s(text);
    int a = 0, b = 0, c = 0, h = 0, mi = 0, se = 0, n = 0;
    int len = 0;
    if (std::sscanf(s.c_str(), "%d.%d.%d%n", &a, &b, &c, &len) == 3) {
        // len is where the date ended. With no time after it n is below 1, and parts not read
        // count as zero.
        n = std::sscanf(s.c_str() + len, " %d:%d:%d", &h, &mi, &se);
        return FromParts(c, b, a, n >= 1 ? h : 0, n >= 2 ? mi : 0, n >= 3 ? se : 0);
    }
    if (std::sscanf(s.c_str(), "%d-%d-%d%n", &a, &b, &c, &len) == 3) {
        n = std::sscanf(s.c_str() + len, " %d:%d:%d", &h, &mi, &se);
        return FromParts(a, b, c, n >= 1 ? h : 0, n >= 2 ? mi : 0, n >= 3 ? se : 0);
    }
    throw Error(ToCp1251("Значение '") + std::string(text) + ToCp1251("' не является датой."));
}

void DateTime::ToDate(int& year, int& month, int& dayOfMonth) const {
    CivilFromDays(static_cast<int64_t>(day) - kDayNumberOf1970, year, month, dayOfMonth);
}

std::string DateTime::ToString() const {
    int y, m, d;
    ToDate(y, m, d);
    // Midnight prints as the date alone; fractions of a second are cut, not rounded.
    if (timeOfDay == 0) return fmt::format("{:02}.{:02}.{:04}", d, m, y);
    unsigned s = timeOfDay / 10000;
    return fmt::format("{:02}.{:02}.{:04} {:02}:{:02}:{:02}", d, m, y, s / 3600, s / 60 % 60, s % 60);
}

}  // namespace qx
