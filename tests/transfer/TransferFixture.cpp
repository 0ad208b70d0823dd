/*
 * Helpers for tests that copy from one database to another: they run DDL, set the column map, read
 * a generator and create sample tables. Source statements are committed through run.tr1 and target
 * statements through run.tr2, with both transactions kept open.
 */
#include "transfer/TransferFixture.h"

#include <fmt/format.h>

namespace qx::test {

void TransferFixture::SourceDdl(std::string_view sql) {
    ExecSource(sql);
    run.tr1.CommitRetaining();
}

// The commit also takes in whatever the test did earlier in this transaction, so rows meant to
// stay uncommitted have to come after it.
void TransferFixture::TargetDdl(std::string_view sql) {
    ExecTarget(sql);
    run.tr2.CommitRetaining();
}

// Drops the earlier map and adds the pairs in the order given.
void TransferFixture::SetMap(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    run.columns.Clear();
    for (const auto& [source, target] : pairs) run.columns.Add(source, target);
}

// A step of 0 makes gen_id return the value without moving it. The generator's name becomes part
// of the SQL text, as it cannot be a parameter.
int64_t TransferFixture::GeneratorValue(std::string_view generator) {
    return TargetInt(fmt::format("select gen_id({}, 0) from rdb$database", generator));
}

void TransferFixture::MakeRowTables() {
    SourceDdl(
        "create table XROW (ID integer not null, IDREKLAMA2 integer, IDOTKAZ integer, IDPRICHINA2 integer,"
        " HISTORY varchar(2), BUDIL varchar(2), PRIOR varchar(2), DATECR date, UPGRADE varchar(2),"
        " UCHEB varchar(2), BACK varchar(2), NAME varchar(80), PLAIN varchar(20))");
    // The key is on this side only: XROW accepts a repeated ID and XROWT refuses it.
    TargetDdl(
        "create table XROWT (XROWT_ID integer not null primary key, C_REK integer, C_OTKAZ integer,"
        " C_PRICH integer, C_HIST char(1), C_BUDIL char(1), C_PRIOR integer, C_DATECR timestamp,"
        " C_UPG char(1), C_UCHEB char(1), C_BACK char(1), WRK_NAME varchar(50), C_PLAIN varchar(20))");
    TargetDdl("create generator XROWT_ID");
}

void TransferFixture::MakeGroupTables() {
    SourceDdl("create table XPAR (IDP integer, PNAME varchar(50))");
    SourceDdl(
        "create table XCHILD (IDC integer, IDP integer, CNAME varchar(50), PASS varchar(20),"
        " REKLAMA2 varchar(50), SEGMENTT2 varchar(50))");
    TargetDdl(
        "create table XCL (XCL_ID integer, GRP_ID integer, XCL_NAME varchar(50), XCL_PASS varchar(32),"
        " XCL_REK varchar(50), XCL_SEG varchar(50), XCL_PLAIN varchar(50), VALUT_ID integer)");
    TargetDdl("create generator XCL_ID");
}

}  // namespace qx::test
