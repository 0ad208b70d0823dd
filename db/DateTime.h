#pragma once
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// A point in time as the engine keeps it: a day number and the time of day in 1/10000 seconds.
struct DateTime {
    // Day numbers count from 17 November 1858; 30 December 1899, the zero of the old
    // client's date type, is day 15018. A missing date-time reads as that day.
    static constexpr int32_t kZeroDay = 15018;

    int32_t day = kZeroDay;
    uint32_t timeOfDay = 0;  // 1/10000 s since midnight

    static DateTime FromDate(int year, int month, int day);
    static DateTime FromParts(int year, int month, int day, int hour, int minute, int second,
                              int tenThousandths = 0);
    // "dd.mm.yyyy[ hh:mm[:ss]]" or "yyyy-mm-dd[ hh:mm[:ss]]"; throws Error otherwise.
    static DateTime Parse(std::string_view text);

    void ToDate(int& year, int& month, int& dayOfMonth) const;
    std::string ToString() const;  // "dd.mm.yyyy" or "dd.mm.yyyy hh:mm:ss"

    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

}  // namespace qx
