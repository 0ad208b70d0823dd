/*
 * Checks DateTime's day numbers, counted from 17 November 1858 as day 0, and the two text forms it
 * reads, day first with dots and year first with dashes; both are written back with dots.
 */
#include "db/DateTime.h"

#include <gtest/gtest.h>

#include "db/Error.h"

using qx::DateTime;

TEST(DateTime, CountsDaysAsTheEngineDoes) {
    EXPECT_EQ(DateTime::FromDate(1858, 11, 17).day, 0);
    EXPECT_EQ(DateTime::FromDate(1899, 12, 30).day, DateTime::kZeroDay);
    EXPECT_EQ(DateTime{}.ToString(), "30.12.1899");
    EXPECT_EQ(DateTime::FromDate(2000, 1, 1).day, 51544);
    int y, m, d;
    DateTime::FromDate(2024, 2, 29).ToDate(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
}

TEST(DateTime, ParsesAndWritesBothForms) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {{"01.01.2000", "01.01.2000"},
                          {"2003-04-05 13:14:15", "05.04.2003 13:14:15"},
                          {"5.4.2003 13:14", "05.04.2003 13:14:00"}};
    for (const Case& c : cases) EXPECT_EQ(DateTime::Parse(c.text).ToString(), c.shown) << c.text;
    // A day the month lacks, such as 31 February, is refused and not carried into March.
    for (const char* bad : {"", "31.02.2001", "tomorrow", "2001-13-01"})
        EXPECT_THROW(DateTime::Parse(bad), qx::Error) << bad;
}
