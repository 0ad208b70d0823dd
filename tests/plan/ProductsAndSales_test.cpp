/*
 * Checks how ProductsAndSales carries product groups, products and sales into GRP, TOV and SALES.
 * The fixture's constructor puts the same groups and products into the source for every test; a
 * test adds its sales, runs the phase once and queries the target.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {

namespace {

class ProductsAndSalesTest : public PlanFixture {
protected:
    // The rows cover the odd cases: group 2 has no products, product 11 has no price, and product
    // 12 names group 99, which does not exist. The inserts list no columns, so the values follow
    // the column order of the old tables.
    ProductsAndSalesTest() {
        ExecSource(ToCp1251("insert into grtovar values (1, 'Программы')"));
        ExecSource(ToCp1251("insert into grtovar values (2, 'Пустая группа')"));
        ExecSource(ToCp1251("insert into tovar values (10, 1, 'Учет', 100.5)"));
        ExecSource(ToCp1251("insert into tovar values (11, 1, 'Склад', null)"));
        ExecSource(ToCp1251("insert into tovar values (12, 99, 'Без группы', 1)"));
    }

    // SALES_PRICE and the like, in ten-thousandths, so that the check is exact.
    int64_t Units(const char* column, int saleId) {
        return TargetInt(fmt::format("select cast({} * 10000 as bigint) from SALES where SALES_ID = {}", column, saleId));
    }

    // The deal, quantity and sum are SQL text so that null can be passed. The flags hold three
    // literals separated by commas, in the order upgrade, ucheb, back. Every sale is of product
    // 10.
    void AddSale(int id, int cust, const char* deal, const char* kolvo, const char* summa, const char* flags) {
        ExecSource(fmt::format(
            "insert into sales (idsale, idcust, idtovar, idsdelka, kolvo, summadp, kurs, upgrade, ucheb, back) "
            "values ({}, {}, 10, {}, {}, {}, 31.5, {})",
            id, cust, deal, kolvo, summa, flags));
    }
};

TEST_F(ProductsAndSalesTest, ProductsGoIntoTheirGroupsInCurrency2) {
    ProductsAndSales(run);

    EXPECT_EQ(CountTarget("GRP", "OBJ_ID = 38"), 3);  // the root and both groups, the empty one too
    EXPECT_EQ(CountTarget("TOV"), 3);
    EXPECT_EQ(CountTarget("TOV", "VALUT_ID = 2"), 3);
    // Sales may refer to a product of a missing group, so the engine keeps it, in the root group.
    EXPECT_EQ(TargetInt("select g.GRP_LFT from GRP g join TOV t on t.GRP_ID = g.GRP_ID where t.TOV_ID = 12"), 1);
    EXPECT_EQ(ToUtf8(TargetText("select g.GRP_NAME from GRP g join TOV t on t.GRP_ID = g.GRP_ID where t.TOV_ID = 11")),
              "Программы");
    EXPECT_EQ(TargetInt("select cast(TOV_PRICE * 10 as integer) from TOV where TOV_ID = 10"), 1005);
}

TEST_F(ProductsAndSalesTest, SalePriceIsTheSumPerUnitAndTheBuyerNeedsADeal) {
    AddSale(100, 1, "5", "3", "10", "'+', '-', null");
    AddSale(101, 2, "null", "0", "7", "null, '+', '-'");
    AddSale(102, 3, "6", "null", "8", "'', '', '+'");

    ProductsAndSales(run);

    // 10 / 3 kept to four decimals is 3.3333, so 33333 units.
    EXPECT_EQ(Units("SALES_PRICE", 100), 33333);
    // A quantity of 0 or null gives a price of 0 instead of a failed division; the sum itself
    // still reaches SALES_PLAN.
    EXPECT_EQ(Units("SALES_PRICE", 101), 0);
    EXPECT_EQ(Units("SALES_PRICE", 102), 0);
    EXPECT_EQ(Units("SALES_PLAN", 100), 100000);
    EXPECT_EQ(Units("SALES_PLAN", 101), 70000);

    EXPECT_EQ(TargetInt("select COMP_ID_BUY from SALES where SALES_ID = 100"), 1);
    // Sale 101 has no deal, so its customer is kept in COMP_ID but is not entered as the buyer.
    EXPECT_TRUE(TargetIsNull("select COMP_ID_BUY from SALES where SALES_ID = 101"));
    EXPECT_EQ(TargetInt("select COMP_ID from SALES where SALES_ID = 101"), 2);
    EXPECT_EQ(TargetInt("select COMP_ID_BUY from SALES where SALES_ID = 102"), 3);

    EXPECT_EQ(CountTarget("SALES", "VALUT_ID = 2 and TOV_COUS_ID = 0"), 3);

    // SALES_PRIZNAK2 is selected first because it takes upgrade, while SALES_PRIZNAK1 takes ucheb;
    // the columns then line up with AddSale's flags. A '+' becomes 1, while '-', an empty text and
    // null all become 0.
    const auto flags = TargetRows("select SALES_PRIZNAK2, SALES_PRIZNAK1, SALES_BACK from SALES order by SALES_ID");
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_EQ(flags[0], (std::vector<std::string>{"1", "0", "0"}));
    EXPECT_EQ(flags[1], (std::vector<std::string>{"0", "1", "0"}));
    EXPECT_EQ(flags[2], (std::vector<std::string>{"0", "0", "1"}));
}

}  // namespace

}  // namespace qx::test
