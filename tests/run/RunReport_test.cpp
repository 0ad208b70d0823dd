/*
 * Checks how a run's figures are gathered and how they come out as text. AddCleanup files a
 * statement's row count under its table and kind, AddCopy sums rows for each target table, and
 * ReportText turns the filled report into UTF-8, which WriteReport puts in a file. Text inside the
 * report is Windows-1251, and so is what OpenedAs returns; the conversion happens when the report
 * is written out.
 */
#include "run/RunReport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "db/Encoding.h"
#include "support/TestDatabases.h"

namespace qx {
namespace {

// The table name is read from the SQL itself and folded to lower case, so "contacts" and
// "Contacts" share an entry: 3 + 2 = 5 deleted. A lone carriage return ends the name just as a
// space does.
TEST(RunReport, CleanupStatementsCountUnderTheirTableAndKind) {
    RunReport r;
    r.AddCleanup("delete from contacts c where not exists (select 1)", 3);
    r.AddCleanup("DELETE FROM Contacts where 1 = 1", 2);
    r.AddCleanup("update history h set h.iduser = 1", 5);
    r.AddCleanup("insert into sdelkatype\r(idsdelkatype, sdelkatype)\rselect 1", 1);
    r.AddCleanup("insert into region\r\n(idregion) select 1", 4);
    r.AddCleanup("update orders set x = 1", -1);  // the engine knows no count
    r.AddCleanup("select gen_id(g, 1) from rdb$database", 7);
    r.AddCleanup("SET GENERATOR g TO 5", 0);

    // Contacts, history, sdelkatype, region and orders; the select and the SET GENERATOR make no
    // entry. The size has to be checked first, because looking up an absent table with [] would
    // add it.
    EXPECT_EQ(r.cleanup.size(), 5u);
    EXPECT_EQ(r.cleanup["contacts"].deleted, 5);
    EXPECT_EQ(r.cleanup["history"].updated, 5);
    EXPECT_EQ(r.cleanup["sdelkatype"].added, 1);
    EXPECT_EQ(r.cleanup["region"].added, 4);
    // A count of -1 must not be added, or the total would fall below zero.
    EXPECT_EQ(r.cleanup["orders"].updated, 0);
}

TEST(RunReport, OpenedAsTellsAServerFromALocalFile) {
    // A colon alone does not mean a server: it may follow a drive letter or stand inside a path
    // that begins with a slash. A port stays part of the server's name, and the last path is split
    // at its first colon, not at the one after the drive letter.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/2/QX.GDB", "встроенный движок"},
        {"2/QX.GDB", "встроенный движок"},
        {"C:\\qx\\2\\QX.GDB", "встроенный движок"},
        {"/odd:name/QX.GDB", "встроенный движок"},
        {"dbhost:/data/QX.GDB", "сервер dbhost"},
        {"dbhost/3051:/data/QX.GDB", "сервер dbhost/3051"},
        {"10.0.0.5:C:\\qx\\QX.GDB", "сервер 10.0.0.5"},
    };
    for (const auto& [path, how] : cases) EXPECT_EQ(ToUtf8(OpenedAs(path)), how) << path;
}

TEST(RunReport, CopiesAddUpPerTargetTable) {
    RunReport r;
    r.AddCopy("GRKLIENT", "USR_LST", 4);
    r.AddCopy("LOCGRKL", "USR_LST", 2);
    r.AddCopy("LOCGRKL", "usr_lst", 3);
    // Target names are folded to upper case and sources to lower case. LOCGRKL is listed once
    // although it was added twice, while its rows count both times: 4 + 2 + 3 = 9.
    EXPECT_EQ(r.targetTables["USR_LST"].sources, "grklient, locgrkl");
    EXPECT_EQ(r.targetTables["USR_LST"].rowsRead, 9);
}

TEST(RunReport, TextIsUtf8AndNamesTheFailureAndItsStep) {
    RunReport r;
    r.source = {"/w/1/Qx.gdb", OpenedAs("/w/1/Qx.gdb"), "LI-V3.0.11.33637 Firebird 3.0", "Firebird 3+"};
    r.target = {"db:/w/2/QX.GDB", OpenedAs("db:/w/2/QX.GDB"), "WI-V6.0.1.6",
                ToCp1251("InterBase 6 (задано QX_ENGINE или --engine)")};
    r.clientLibrary = "/usr/lib/x86_64-linux-gnu/libfbclient.so.3.0.11";
    r.clientVersion = "LI-V3.0.11.33637 Firebird 3.0";
    // The carriage return separates two lines; the report is expected to show each on its own
    // line, indented by two spaces.
    r.error = ToCp1251("Нет данных для GetRootGrp\rengine text");
    r.errorStep = "CUSTOMER => COMP";
    r.phases = {{ToCp1251("Чистка старой базы"), 1.25}};
    r.targetTables["COMP"] = {0, 12, "customer", 12};
    r.cleanup["contacts"].deleted = 3;
    r.warnings = {ToCp1251("Название сделки обрезано до 50 символов")};
    const std::string text = ReportText(r);
    // Only fragments are looked for, so the layout around them may change; on a failure the whole
    // text is printed.
    for (const char* expected : {"/w/1/Qx.gdb (встроенный движок)", "db:/w/2/QX.GDB (сервер db)",
                                 "сервер: LI-V3.0.11.33637 Firebird 3.0; работа как с Firebird 3+",
                                 "сервер: WI-V6.0.1.6; работа как с InterBase 6 (задано QX_ENGINE или --engine)",
                                 "Клиентская библиотека: /usr/lib/x86_64-linux-gnu/libfbclient.so.3.0.11 (версия LI-V3.0.11",
                                 "Результат: ошибка на шаге «CUSTOMER => COMP»", "  Нет данных для GetRootGrp\n  engine text",
                                 "Чистка старой базы", "1.2", "COMP", "customer; 12", "contacts", "Предупреждения (1):",
                                 "Название сделки обрезано до 50 символов"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(RunReport, AFileThatCannotBeWrittenGivesAMessageNamingIt) {
    test::TempDir dir;
    RunReport r;
    r.succeeded = true;
    // An empty string means the file was written; otherwise the result is the message for the
    // user.
    EXPECT_EQ(WriteReport(dir.Path() / "report.txt", r), "");
    std::ifstream in(dir.Path() / "report.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Результат: успешно"), std::string::npos);

    // The missing folder is not created on the way, so the write fails and the message has to name
    // the path.
    const std::string problem = WriteReport(dir.Path() / "no such folder" / "report.txt", r);
    EXPECT_NE(problem.find("no such folder"), std::string::npos) << problem;
}

}  // namespace
}  // namespace qx
