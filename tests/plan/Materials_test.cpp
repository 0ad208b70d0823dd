/*
 * Checks the phase that moves materials, their files and the mailings that sent them. The
 * constructor fills the old tables with two materials and two mailings, one row of each kind
 * complete and the other with gaps, and the tests run the phase and read back the new rows in key
 * order. They cover kept keys, empty values, the split of a recipient into name and address, and
 * the links between mailings and materials.
 */
#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {

namespace {

class MaterialsTest : public PlanFixture {
protected:
    MaterialsTest() {
        ExecSource(ToCp1251("insert into gritem values (1, 'Буклеты')"));
        ExecSource(ToCp1251("insert into item values (5, 1, 'Прайс')"));
        ExecSource(ToCp1251("insert into item values (6, 1, 'Каталог')"));
        ExecSource(ToCp1251("insert into itempath values (3, 5, 'C:\\Docs\\Прайс.doc')"));
        ExecSource("insert into itempath values (4, 6, null)");
        // Mailing 7 has a quoted name with the address in angle brackets, and a date; mailing 8
        // has a bare address and no date.
        ExecSource(ToCp1251("insert into orders values (7, 1, 20, '\"Иван Петров\" <ivan@firma.ru>', 'Прайс', "
                            "'2024-02-01', 2)"));
        ExecSource("insert into orders values (8, 1, 21, 'sales@firma.ru', 'Hello', null, 1)");
        // The pair of mailing 7 and material 5 is entered twice on purpose, to see it linked once.
        ExecSource("insert into items values (7, 5)");
        ExecSource("insert into items values (7, 5)");
        ExecSource("insert into items values (7, 6)");
        ExecSource("insert into items values (8, 5)");
    }
};

TEST_F(MaterialsTest, MaterialFilesKeepTheirKeysAndTheSequenceMovesPastThem) {
    MaterialsAndMailings(run);

    EXPECT_EQ(CountTarget("MAT"), 2);
    const auto files = TargetRows("select MAT_FILE_ID, MAT_ID, MAT_FILE_NAME from MAT_FILE order by MAT_FILE_ID");
    // Stops the test here if the count is wrong, since the lines below index into the rows.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(ToUtf8(files[0][2]), "C:\\Docs\\Прайс.doc");
    EXPECT_EQ(files[1], (std::vector<std::string>{"4", "6", ""}));  // no path: empty text, not NULL

    // The highest file key copied is 4, so the next draw by one gives 5.
    EXPECT_EQ(TargetInt("select gen_id(MAT_FILE_ID, 0) from rdb$database"), 4);

    // The mailing copy committed the file rows.
    run.tr2.RollbackRetaining();
    EXPECT_EQ(CountTarget("MAT_FILE"), 2);
}

TEST_F(MaterialsTest, MailingsSplitTheRecipientAndLinkEachMaterialOnce) {
    MaterialsAndMailings(run);

    const auto packs = TargetRows("select PACK_ID, PACK_TO, PACK_EMAIL, USR_ID, COMP_ID, PACK_STAT_ID, PACK_DATE "
                                  "from PACK order by PACK_ID");
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(ToUtf8(packs[0][1]), "Иван Петров");
    EXPECT_EQ(packs[0][2], "ivan@firma.ru");
    EXPECT_EQ(packs[0][4], "20");
    EXPECT_EQ(packs[0][5], "2");
    EXPECT_EQ(packs[1][1], "");  // a bare address: no display name, but not NULL
    EXPECT_EQ(packs[1][2], "sales@firma.ru");
    EXPECT_EQ(packs[1][6], "<null>");  // no default date for mailings

    // Four old rows hold three different pairs, 7 with 5, 7 with 6 and 8 with 5, so three links
    // are left.
    EXPECT_EQ(CountTarget("PACK_MAT_LNK"), 3);
    EXPECT_EQ(CountTarget("PACK_MAT_LNK", "PACK_ID = 7 and MAT_ID = 5"), 1);
}

}  // namespace

}  // namespace qx::test
