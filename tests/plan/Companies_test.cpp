/*
 * Copies companies from the old customer table to COMP and checks the fixed columns, the custom
 * fields and what remains after a failure. AddCustomField extends the source table and registers
 * the column; CompaniesAndCustomFields then creates a matching column in the new database, records
 * it in FLD and carries its values over. The new columns are named after generated ids, so the
 * tests work out those names with NextFldId before the copy runs.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/MigrationPlan.h"
#include "plan/PlanFixture.h"

namespace qx::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The registration date as yyyy-mm-dd, whatever the client's date format.
const std::string kIsoDate =
    "extract(year from COMP_DATE_REG) || '-' || lpad(extract(month from COMP_DATE_REG), 2, '0') || '-' || "
    "lpad(extract(day from COMP_DATE_REG), 2, '0')";

class CompaniesTest : public PlanFixture {
protected:
    // Company 5 fills nearly every column, while company 6 has little more than a name, which
    // shows what the copy makes of missing values.
    void AddCompanies() {
        ExecSource(ToCp1251(
            "insert into customer (idcust, iduser, datecr, company, phone, fax, email, www, address, city, "
            "idreklama, idreklama2, idsegment, idsegment2, idcountry, idregion, idpersp, other) values "
            "(5, 2, '2003-04-05', 'ООО Ромашка', '111', '222', 'r@r.ru', 'www.r.ru', 'ул. Ленина, 1', 'Пермь', "
            "1, 10, 1, 30, 1, 20, 40, 'давний клиент')"));
        ExecSource(ToCp1251("insert into customer (idcust, company, idreklama2) values (6, 'ИП Петров', null)"));
    }

    // Custom fields of the old edition are columns of customer listed in customfields.
    void AddCustomField(const std::string& fieldName, const std::string& captionUtf8, int size) {
        // The source column is 100 characters wide whatever the size argument says; that size goes
        // only into customfields. A field can therefore be declared far too wide without the
        // source refusing it.
        ExecSource("alter table customer add " + fieldName + " varchar(100)");
        ExecSource(ToCp1251("insert into customfields (fieldname, caption, fieldsize) values ('" + fieldName +
                            "', '" + captionUtf8 + "', " + std::to_string(size) + ")"));
        // The engine lets a new column be used only once the statement that added it is committed,
        // and the tests write to it next.
        CommitSource();
    }

    // Reads the generator without moving it and adds one. The result is the id of the next field
    // only as long as nothing else draws from the generator before the copy.
    int64_t NextFldId() { return TargetInt("select gen_id(FLD_ID, 0) from rdb$database") + 1; }
};

TEST_F(CompaniesTest, FixedColumnsArriveAsTheyAre) {
    AddCompanies();
    // Counted before the copy, since without custom fields no row may be added to FLD.
    const int64_t fldRows = CountTarget("FLD");

    CompaniesAndCustomFields(run);

    const Rows expected = {
        {"5", "2", "2003-04-05", ToCp1251("ООО Ромашка"), "222", ToCp1251("ул. Ленина, 1"), ToCp1251("Пермь"), "20",
         "10", "30", ToCp1251("давний клиент"), "40", "www.r.ru"},
        // A missing client source becomes 0; every other missing value stays missing.
        {"6", "<null>", "<null>", ToCp1251("ИП Петров"), "<null>", "<null>", "<null>", "<null>", "0", "<null>",
         "<null>", "<null>", "<null>"},
    };
    EXPECT_EQ(TargetRows("select COMP_ID, USR_ID, " + kIsoDate + ", COMP_NAME, COMP_FAX, COMP_ADR, "
                         "COMP_CITY, TERR_ID, SRC_ID, SEGM_ID, COMP_NOTE, PERSP_ID, COMP_WWW from COMP "
                         "order by COMP_ID"),
              expected);
    EXPECT_EQ(CountTarget("FLD"), fldRows);
    EXPECT_EQ(TargetInt("select gen_id(COMP_ID, 0) from rdb$database"), 6);
}

TEST_F(CompaniesTest, CustomFieldsBecomeRegisteredColumnsWithTheirValues) {
    AddCustomField("INN", "ИНН", 12);
    AddCustomField("DIRECTOR", "Директор", 60);
    AddCompanies();
    ExecSource(ToCp1251("update customer set inn = '5902000001', director = 'Сидоров' where idcust = 5"));
    const int64_t id = NextFldId();
    // If the next id were 40, the columns would be FLD40_ID and FLD41_ID. This relies on the
    // fields being created in the order they were added.
    const std::string inn = "FLD" + std::to_string(id) + "_ID";
    const std::string director = "FLD" + std::to_string(id + 1) + "_ID";

    CompaniesAndCustomFields(run);

    EXPECT_TRUE(reporter.attributeErrors.empty());
    // The sizes 12 and 60 come from customfields, not from the 100 characters of the source
    // columns.
    EXPECT_EQ(TargetRows("select FLD_NAME, FLD_CAPT, FLD_SIZE from FLD where FLD_ID >= " + std::to_string(id) +
                         " order by FLD_ID"),
              (Rows{{inn, ToCp1251("ИНН"), "12"}, {director, ToCp1251("Директор"), "60"}}));
    EXPECT_EQ(TargetRows("select COMP_ID, " + inn + ", " + director + " from COMP order by COMP_ID"),
              (Rows{{"5", "5902000001", ToCp1251("Сидоров")}, {"6", "<null>", "<null>"}}));
}

TEST_F(CompaniesTest, RefusedAttributeIsShownUndoesTheEarlierOnesAndFailsTheCopy) {
    // The good field comes first, so it is already created when WIDE is refused, and there is
    // something to undo.
    AddCustomField("INN", "ИНН", 12);
    AddCustomField("WIDE", "Широкое", 40000);  // longer than the engine allows
    AddCompanies();
    const int64_t id = NextFldId();
    const int64_t fldRows = CountTarget("FLD");

    EXPECT_THROW(CompaniesAndCustomFields(run), Error);

    ASSERT_EQ(reporter.attributeErrors.size(), 1u);
    const std::string head = ToCp1251("Ошибка создания нового атрибута!\r");
    // Only the heading is compared, up to and including its carriage return; the rest of the
    // message is left open.
    EXPECT_EQ(reporter.attributeErrors[0].substr(0, head.size()), head) << ToUtf8(reporter.attributeErrors[0]);
    EXPECT_EQ(CountTarget("FLD"), fldRows);
    EXPECT_EQ(CountTarget("rdb$relation_fields",
                          "rdb$relation_name = 'COMP' and rdb$field_name = 'FLD" + std::to_string(id) + "_ID'"),
              0);
    // A refused field stops the whole copy: no FLD row, no new column and no company is left
    // behind.
    EXPECT_EQ(CountTarget("COMP"), 0);
}

}  // namespace
}  // namespace qx::test
