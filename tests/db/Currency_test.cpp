#include "db/Currency.h"

#include <gtest/gtest.h>

#include "db/Error.h"

using qx::Currency;

TEST(Currency, RoundsHalfToEvenEverywhere) {
    struct Case {
        const char* text;
        int64_t units;
    };
    const Case parsed[] = {{"0.00005", 0}, {"0.00015", 2}, {"0.00025", 2}, {"-0.00015", -2}, {"12", 120000},
                           {"3,5", 35000}, {" -7.25 ", -72500}, {"1.23456", 12346}};
    for (const Case& c : parsed) EXPECT_EQ(Currency::Parse(c.text).units, c.units) << c.text;

    EXPECT_EQ(Currency::FromScaled(12345, -5).units, 1234);  // 0.12345 -> 0.1234
    EXPECT_EQ(Currency::FromScaled(12355, -5).units, 1236);
    EXPECT_EQ(Currency::FromScaled(1999, -2).units, 199900);
    EXPECT_EQ(Currency::FromDouble(2.5).units, 25000);
    EXPECT_EQ(Currency::FromDouble(1234.56).units, 12345600);
    EXPECT_EQ(Currency{12345}.ToScaled(-3), 1234);  // 1.2345 -> 1.234
}

TEST(Currency, DividesAtFullPrecision) {
    EXPECT_EQ(Currency::FromInteger(10).DividedBy(Currency::FromInteger(3)).ToString(), "3.3333");
    EXPECT_EQ(Currency::FromInteger(2).DividedBy(Currency::FromInteger(3)).ToString(), "0.6667");
    // 0.0001 / 2 is an exact half: to the even digit, 0
    EXPECT_EQ(Currency{1}.DividedBy(Currency::FromInteger(2)).units, 0);
    EXPECT_EQ(Currency{3}.DividedBy(Currency::FromInteger(2)).units, 2);
    EXPECT_EQ(Currency::FromInteger(-10).DividedBy(Currency::FromInteger(3)).ToString(), "-3.3333");
    EXPECT_THROW(Currency::FromInteger(1).DividedBy(Currency{}), qx::Error);
}

TEST(Currency, RejectsWhatIsNoNumber) {
    for (const char* t : {"", "abc", "1.2.3", "--1", "1e5"}) EXPECT_THROW(Currency::Parse(t), qx::Error) << t;
}
