/*
 * Fills the old database's classifier tables, runs Classifiers once, and compares the items and
 * groups that appear in the new one. In the two-level classifiers a parent row becomes a group and
 * its children become items of that group, while the single-level persp puts its items straight
 * into the root group. ItemsWithGroups reads both sides of that link in one query. Russian text is
 * converted to Windows-1251 on the way in and in the expected rows.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class ClassifiersTest : public PlanFixture {
protected:
    // Each item with the name of its group, or "root" when it lies in the object's root group.
    Rows ItemsWithGroups(const std::string& table) {
        // The table name doubles as the prefix of its columns, as in SRC_ID and SRC_NAME. The
        // group with left bound 1 is the root of its object's tree. Values come back as text and
        // nulls as "<null>", so the expected ids are strings.
        return TargetRows("select t." + table + "_ID, t." + table + "_NAME, "
                          "case when g.GRP_LFT = 1 then 'root' else g.GRP_NAME end, g.OBJ_ID "
                          "from " + table + " t join GRP g on g.GRP_ID = t.GRP_ID order by t." + table + "_ID");
    }
};

TEST_F(ClassifiersTest, FourClassifiersArriveWithTheirGroupsAndNames) {
    // The three rows with id 0 carry a text, a null and an empty text on purpose: each must arrive
    // as "not specified" in the root group, whatever its own name or parent was.
    for (const char* sql : {
             "insert into reklama (idreklama, reklama) values (1, 'Выставки')",
             "insert into reklama (idreklama, reklama) values (2, 'Интернет')",
             "insert into reklama2 (idreklama2, idreklama, reklama2) values (0, 1, 'что угодно')",
             "insert into reklama2 (idreklama2, idreklama, reklama2) values (10, 1, 'Экспо-2003')",
             "insert into reklama2 (idreklama2, idreklama, reklama2) values (11, 2, null)",
             "insert into country (idcountry, country) values (1, 'Россия')",
             "insert into country (idcountry, country) values (2, 'Казахстан')",
             "insert into region (idregion, idcountry, region) values (0, 1, null)",
             "insert into region (idregion, idcountry, region) values (20, 1, 'Москва')",
             "insert into region (idregion, idcountry, region) values (21, 1, null)",
             "insert into segmentt (idsegment, segmentt) values (1, 'Опт')",
             "insert into segmentt2 (idsegment2, idsegment, segmentt2) values (0, 1, '')",
             "insert into segmentt2 (idsegment2, idsegment, segmentt2) values (30, 1, null)",
             "insert into persp (idpersp, persp) values (40, 'Высокая')",
             "insert into persp (idpersp, persp) values (41, null)",
         })
        ExecSource(ToCp1251(sql));

    Classifiers(run);

    const std::string notSpecified = ToCp1251("*не указано*");
    // Missing names are not treated alike: item 11 here and segment 30 arrive as an empty text,
    // while territory 21 and PERSP 41 stay null.
    EXPECT_EQ(ItemsWithGroups("SRC"), (Rows{{"0", notSpecified, "root", "35"},
                                            {"10", ToCp1251("Экспо-2003"), ToCp1251("Выставки"), "35"},
                                            {"11", "", ToCp1251("Интернет"), "35"}}));
    EXPECT_EQ(ItemsWithGroups("TERR"), (Rows{{"0", notSpecified, "root", "36"},
                                             {"20", ToCp1251("Москва"), ToCp1251("Россия"), "36"},
                                             {"21", "<null>", ToCp1251("Россия"), "36"}}));
    EXPECT_EQ(ItemsWithGroups("SEGM"), (Rows{{"0", notSpecified, "root", "34"},
                                             {"30", "", ToCp1251("Опт"), "34"}}));
    EXPECT_EQ(ItemsWithGroups("PERSP"), (Rows{{"40", ToCp1251("Высокая"), "root", "386"},
                                              {"41", "<null>", "root", "386"}}));

    // A parent without children is still a group.
    EXPECT_EQ(CountTarget("GRP", "OBJ_ID = 36 and GRP_LFT > 1"), 2);
    // A step of 0 reads the generator without moving it. It has to stand at the highest copied id,
    // 41, so that the next new row gets 42 and does not collide.
    EXPECT_EQ(TargetInt("select gen_id(PERSP_ID, 0) from rdb$database"), 41);
}

}  // namespace
}  // namespace qx::test
