/*
 * Holds Currency to its rounding rule: an amount is a whole count of ten-thousandths, so 12 is
 * 120000 units, and what falls exactly between two units goes to the even one. The tests reach
 * that rule from text, scaled integers, doubles and division, check the range a double may have,
 * and last send doubles through a real database column.
 */
#include "db/Currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "db/Error.h"
#include "db/ValueConversion.h"
#include "db/DbFixture.h"

using qx::Currency;

TEST(Currency, RoundsHalfToEvenEverywhere) {
    struct Case {
        const char* text;
        int64_t units;
    };
    // 0.00015 is 1.5 units and 0.00025 is 2.5, and both give 2. A comma serves as the decimal
    // point too, and blanks around the number are ignored.
    const Case parsed[] = {{"0.00005", 0}, {"0.00015", 2}, {"0.00025", 2}, {"-0.00015", -2}, {"12", 120000},
                           {"3,5", 35000}, {" -7.25 ", -72500}, {"1.23456", 12346}};
    for (const Case& c : parsed) EXPECT_EQ(Currency::Parse(c.text).units, c.units) << c.text;

    EXPECT_EQ(Currency::FromScaled(12345, -5).units, 1234);  // 0.12345 -> 0.1234
    // 0.12355 is 1235.5 units and goes up to the even 1236, where the line above goes down from
    // 1234.5 to 1234.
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
    // The quotient goes to the nearer -3.3333; rounding towards minus infinity would give -3.3334.
    EXPECT_EQ(Currency::FromInteger(-10).DividedBy(Currency::FromInteger(3)).ToString(), "-3.3333");
    EXPECT_THROW(Currency::FromInteger(1).DividedBy(Currency{}), qx::Error);
}

TEST(Currency, RejectsWhatIsNoNumber) {
    // 1e5 is refused although floating-point parsers take it: an exponent is not part of the
    // accepted form.
    for (const char* t : {"", "abc", "1.2.3", "--1", "1e5"}) EXPECT_THROW(Currency::Parse(t), qx::Error) << t;
}

// Dialect 1 keeps NUMERIC(15,2) as DOUBLE PRECISION. A double stands for the shortest decimal that
// reads back as it (what the old program wrote, what isql shows); that decimal becomes four-decimal
// units, an exact half to the even digit, as Parse does.
TEST(Currency, DialectOneDoublesBecomeTheirDecimalsRoundedHalfToEven) {
    struct Case {
        const char* what;
        double value;
        int64_t units;
    };
    // The neighbours of 2.00015 show how narrow a tie is: the decimal itself is 20001.5 units and
    // would go to 20002, the double just below it goes to 20001, the one just above to 20002.
    const Case cases[] = {
        {"0.1 + 0.2", 0.1 + 0.2, 3000},  // 0.30000000000000004
        {"1.005", 1.005, 10050},         // the double is a little below 1.005
        {"2.675", 2.675, 26750},
        {"cents", 1234.56, 12345600},
        {"0.00005, a half unit", 0.00005, 0},
        {"-0.00005", -0.00005, 0},
        {"0.00015, a half unit below its decimal", 0.00015, 2},
        {"0.00025", 0.00025, 2},
        {"-0.00015", -0.00015, -2},
        {"1.00005, a half unit above its decimal", 1.00005, 10000},
        {"just below 2.00015", std::nextafter(2.00015, 0.0), 20001},
        {"just above 2.00015", std::nextafter(2.00015, 3.0), 20002},
        {"just above 0.00005", std::nextafter(0.00005, 1.0), 1},
        {"negative zero", -0.0, 0},
        {"far below a unit", 1e-300, 0},
        {"the largest NUMERIC(15,2)", 9999999999999.99, 99999999999999900},
        {"1e14 and a quarter", 1e14 + 0.25, 1000000000000002500},
        {"the largest double that fits", 922337203685477.5, 9223372036854775000},
        {"the smallest double that fits", -922337203685477.5, -9223372036854775000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Currency::FromDouble(c.value).units, c.units) << c.what;
        // A column's value takes another way in, through Variant and ToCurrency, and has to round
        // the same.
        EXPECT_EQ(qx::ToCurrency(qx::Variant(c.value)).units, c.units) << c.what << " as a column's value";
    }
}

TEST(Currency, DoublesWithoutAFourDecimalFormAreRefused) {
    // The 64-bit count ends at 922337203685477.5807. Doubles of this size lie 0.125 apart, so the
    // one after 922337203685477.5 is 922337203685477.625 and no longer fits. NaN needs its own
    // entry, since it compares false with any bound.
    const double refused[] = {std::nextafter(922337203685477.5, 1e15), std::nextafter(-922337203685477.5, -1e15),
                              1e15, -1e300, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double value : refused) EXPECT_THROW(Currency::FromDouble(value), qx::Error) << value;
}

namespace {
class CurrencyColumn : public qx::test::DbFixture {};
}  // namespace

// A few of them through a real dialect-1 column, written as the old program's SQL and as a parameter.
TEST_F(CurrencyColumn, DialectOneAmountsReadBackAsTheirDecimals) {
    OpenNew(1, "WIN1251");
    Ddl("create table amounts (id integer, amount numeric(15,2))");
    struct Case {
        const char* sql;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"0.1 + 0.2", 0.1 + 0.2, "0.3"},    {"1.005", 1.005, "1.005"},
        {"2.675", 2.675, "2.675"},          {"-0.00015", -0.00015, "-0.0002"},
        {"1.00005", 1.00005, "1"},          {"9999999999999.99", 9999999999999.99, "9999999999999.99"},
    };
    int id = 0;
    for (const Case& c : cases) {
        // Each case makes two rows, the literal under an odd id and the parameter under the next
        // even one; the reading loop relies on that order.
        Exec("insert into amounts values (" + std::to_string(++id) + ", " + c.sql + ")");
        st->SetText("insert into amounts values (:id, :amount)");
        st->Param("id").SetInteger(++id);
        st->Param("amount").SetDouble(c.value);
        st->Execute();
    }
    st->Run("select id, amount from amounts order by id");
    for (const Case& c : cases) {
        for (const char* how : {"as SQL", "as a parameter"}) {
            ASSERT_FALSE(st->Eof());
            // Makes sure the column really arrives as a double; a scaled integer would bypass the
            // conversion under test.
            EXPECT_TRUE(std::holds_alternative<double>(st->Column("AMOUNT").AsVariant()));
            EXPECT_EQ(st->Column("AMOUNT").AsCurrency().ToString(), c.expected) << c.sql << ' ' << how;
            st->Next();
        }
    }
}
