/*
 * Runs PaymentsRatesAndDocuments against small sets of old payments, sales and deals and checks
 * what it leaves in PLAT, OPL, KURS, WRK_DOC and SALES_DOC. Each test fills the source tables
 * first, calls the phase once, then reads the target back through the fixture's queries. The
 * source rows need no commit, because the fixture writes them in the transaction the run itself
 * holds. Two tests also look at the reporter, which collects the warnings, the last step and the
 * counter.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {

namespace {

class PaymentsTest : public PlanFixture {
protected:
    // The date and the rate are pasted into the SQL as they stand, so a date brings its own quotes
    // and either may be the word null. The user is 3 for every payment, and the note is 'p' plus
    // the id, which lets a line in OPL be traced to its payment.
    void AddPayment(int id, int sale, const char* date, int summar, int summad, const char* kurs) {
        ExecSource(fmt::format("insert into oplata (idoplata, idsale, iduser, dateopl, summar, summad, kurs, note) "
                               "values ({}, {}, 3, {}, {}, {}, {}, 'p{}')",
                               id, sale, date, summar, summad, kurs, id));
    }

    // Each payment document: deal, date, currency, number of lines; documents without a deal or date first.
    std::vector<std::vector<std::string>> Documents() {
        // Grouping by PLAT_ID keeps two documents of one deal and date apart, so a wrongly split
        // document shows as an extra row. The left join keeps a document without lines, with a
        // count of 0.
        return TargetRows(
            "select p.WRK_ID, cast(p.PLAT_DATE as date), p.VALUT_ID, count(o.OPL_ID) "
            "from PLAT p left join OPL o on o.PLAT_ID = p.PLAT_ID "
            "group by p.PLAT_ID, p.WRK_ID, p.PLAT_DATE, p.VALUT_ID order by p.WRK_ID nulls first, p.PLAT_DATE nulls first");
    }
};

// Six payments go in and five lines come out: payment 6 points to sale 999, which is not in sales,
// so it gives neither a line nor a document.
TEST_F(PaymentsTest, OneDocumentPerDealAndDateWithALinePerPayment) {
    ExecSource("insert into sales (idsale, idsdelka) values (11, 1)");
    ExecSource("insert into sales (idsale, idsdelka) values (12, null)");
    ExecSource("insert into sales (idsale, idsdelka) values (13, 2)");
    AddPayment(1, 11, "'2024-03-01'", 100, 10, "30");
    AddPayment(2, 11, "'2024-03-01'", 200, 20, "30");
    AddPayment(3, 11, "'2024-03-02'", 300, 30, "30");
    AddPayment(4, 12, "'2024-03-01'", 50, 5, "30");  // a sale without a deal
    AddPayment(5, 13, "null", 70, 7, "30");          // a payment without a date
    AddPayment(6, 999, "'2024-03-03'", 90, 9, "30"); // a missing sale

    PaymentsRatesAndDocuments(run);

    const auto docs = Documents();
    // The four are no deal on 1 March, deal 1 on 1 March, deal 1 on 2 March, and deal 2 without a
    // date. The assertion stops the test here, since the indexes below need all four rows.
    ASSERT_EQ(docs.size(), 4u);
    EXPECT_EQ(docs[0][0], "<null>");  // the sale without a deal keeps its line, on a document without a deal
    EXPECT_EQ(docs[0][3], "1");
    EXPECT_EQ(docs[1][0], "1");
    EXPECT_EQ(docs[1][3], "2");  // two payments on one date, one document
    EXPECT_EQ(docs[2][0], "1");
    EXPECT_EQ(docs[2][3], "1");
    EXPECT_EQ(docs[3][0], "2");
    EXPECT_EQ(docs[3][1], "<null>");  // no date stays no date
    EXPECT_EQ(docs[3][3], "1");
    EXPECT_EQ(CountTarget("PLAT", "VALUT_ID = 2"), 4);
    EXPECT_EQ(CountTarget("PLAT", "WRK_ID = 0"), 0);
    EXPECT_EQ(CountTarget("PLAT", "PLAT_DATE < '1900-01-01'"), 0);

    EXPECT_EQ(CountTarget("OPL"), 5);
    // Equal to the plain count above, so no two lines share a key and none has a null one.
    EXPECT_EQ(TargetInt("select count(distinct OPL_ID) from OPL"), 5);
    // Sale 13 belongs to payment 5 alone: summar 70 lands in OPL_VAL1 and summad 7 in OPL_VAL2.
    const auto line = TargetRows("select SALES_ID, USR_ID, cast(OPL_VAL1 as integer), cast(OPL_VAL2 as integer), "
                                 "OPL_NOTE from OPL where SALES_ID = 13");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0], (std::vector<std::string>{"13", "3", "70", "7", "p5"}));

    // The same rate on every date gives one row; the payment without a date gives none.
    EXPECT_EQ(CountTarget("KURS"), 1);
    EXPECT_EQ(CountTarget("KURS", "KURS_DATE is null or KURS_DATE < '1900-01-01'"), 0);
}

// Day by day: 1 March has no rate and gives no row, 2 March averages (29 + 31) / 2 = 30 and gives
// one, 3 March is still 30 and gives none, 4 March moves to 31 and gives the second.
TEST_F(PaymentsTest, RateRowsOnlyWhereTheAverageChanges) {
    ExecSource("insert into sales (idsale, idsdelka) values (11, 1)");
    AddPayment(1, 11, "'2024-03-01'", 1, 1, "null");
    AddPayment(2, 11, "'2024-03-02'", 1, 1, "29");
    AddPayment(3, 11, "'2024-03-02'", 1, 1, "31");  // averages to 30
    AddPayment(4, 11, "'2024-03-03'", 1, 1, "30");
    AddPayment(5, 11, "'2024-03-04'", 1, 1, "31");
    AddPayment(6, 11, "null", 1, 1, "45");  // no date, no rate row
    AddPayment(7, 11, "null", 1, 1, "47");

    PaymentsRatesAndDocuments(run);

    // The payments without a date are counted in the report, with what that means.
    ASSERT_EQ(reporter.warnings.size(), 1u);
    // Only the start of the warning is compared, so its later wording may change. The 2 counts
    // payments 6 and 7.
    EXPECT_TRUE(ToUtf8(reporter.warnings[0])
                    .starts_with("Платежей без даты (пустая колонка dateopl таблицы oplata): 2. У них нет дня курса, "
                                 "поэтому их курс не записан в таблицу KURS"))
        << ToUtf8(reporter.warnings[0]);

    // Scaling by 10000 and casting to an integer makes the comparison exact: a rate of 30 reads as
    // 300000.
    const auto rates = TargetRows("select cast(KURS_DATE as date), cast(KURS_VAL * 10000 as bigint), VALUT_ID "
                                  "from KURS order by KURS_DATE");
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0][0].substr(0, 10), "02.03.2024");
    EXPECT_EQ(rates[0][1], "300000");
    EXPECT_EQ(rates[0][2], "2");
    EXPECT_EQ(rates[1][0].substr(0, 10), "04.03.2024");
    EXPECT_EQ(rates[1][1], "310000");
}

// A deal gets a delivery document when it has a delivery date. Deal 3 has a number but no date, so
// it gets none, and its sale 13 gets no line.
TEST_F(PaymentsTest, DeliveryDocumentsWithAndWithoutSales) {
    ExecSource(ToCp1251("insert into sdelka (idsdelka, iduser, datenakl, nonakl) values (1, 3, '2024-04-05', 'Н-15')"));
    ExecSource("insert into sdelka (idsdelka, iduser, datenakl, nonakl) values (2, 4, '2024-04-06', null)");
    ExecSource("insert into sdelka (idsdelka, iduser, datenakl, nonakl) values (3, 4, null, 'X')");
    ExecSource("insert into sales (idsale, idsdelka, kolvo) values (11, 1, 2.5)");
    ExecSource("insert into sales (idsale, idsdelka, kolvo) values (12, 1, 0.123456)");
    ExecSource("insert into sales (idsale, idsdelka, kolvo) values (13, 3, 1)");

    PaymentsRatesAndDocuments(run);

    const auto docs = TargetRows("select WRK_ID, USR_ID, WRK_DOC_NAME, cast(WRK_DOC_DATE as date), WRK_DOC_ID "
                                 "from WRK_DOC order by WRK_ID");
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0][0], "1");
    EXPECT_EQ(docs[0][1], "3");
    EXPECT_EQ(ToUtf8(docs[0][2]), "Н-15");
    EXPECT_EQ(docs[0][3].substr(0, 10), "05.04.2024");
    EXPECT_EQ(docs[1][0], "2");
    // A null would read as "<null>", so this also shows that the name is stored as an empty
    // string.
    EXPECT_EQ(docs[1][2], "");  // a date without a number: an empty name

    // The document's key comes from a generator, so it is taken from the first query, column 4,
    // and not written as a fixed number.
    const auto lines = TargetRows(fmt::format("select SALES_ID, cast(SALES_DOC_AMO * 10000 as bigint) from SALES_DOC "
                                              "where WRK_DOC_ID = {} order by SALES_ID",
                                              docs[0][4]));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"11", "25000"}));
    // 0.123456 is kept as 0.1235, which is 1235 after scaling.
    EXPECT_EQ(lines[1], (std::vector<std::string>{"12", "1235"}));  // four decimals
    EXPECT_EQ(CountTarget("SALES_DOC"), 2);

    EXPECT_EQ(reporter.lastStep, "WRK_DOC");
    // The counter ends on the key of the last document written, here that of deal 2.
    EXPECT_EQ(reporter.lastCounter, docs[1][4]);
}

TEST_F(PaymentsTest, WindowIsServicedOnEveryFiftiethDocumentKey) {
    // Starting at 48 lets three documents cross a multiple of fifty; only key 50 should let the
    // window process its messages, hence one call, while the counter still goes on to 51.
    ExecTarget("SET GENERATOR WRK_DOC_ID TO 48");
    for (int deal = 1; deal <= 3; ++deal)
        ExecSource(fmt::format("insert into sdelka (idsdelka, iduser, datenakl) values ({}, 1, '2024-04-05')", deal));

    PaymentsRatesAndDocuments(run);

    EXPECT_EQ(reporter.processed, 1);  // keys 49, 50, 51
    EXPECT_EQ(reporter.lastCounter, "51");
}

}  // namespace

}  // namespace qx::test
