/*
 * Runs a whole conversion on a generated sample database and compares the result with counts
 * worked out independently of the conversion's own writing code. The expected numbers come from a
 * trial clean-up of the old database that is rolled back, plus what the fresh target already
 * holds. After the run the test checks the target's rows, the report, the progress values and that
 * the old database's rows are unchanged, then that a second run is refused. Expectations must
 * therefore be collected before Execute changes the target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "db/Encoding.h"
#include "db/Error.h"
#include "plan/TargetTables.h"
#include "run/RunContext.h"
#include "shell/RunFolder.h"
#include "shell/core/ConversionRun.h"
#include "source_prep/SourceCleanup.h"
#include "tools/sample/SampleGenerator.h"

using namespace qx;
using namespace qx::test;

namespace {

// How many rows each target table must receive, counted on the old database as the clean-up
// leaves it (the clean-up runs in a transaction that is rolled back again).
const std::map<std::string, std::string> kExpectedRows = {
    {"USR", "select count(*) from users"},
    {"SRC", "select count(*) from reklama2"},
    {"TERR", "select count(*) from region"},
    {"SEGM", "select count(*) from segmentt2"},
    {"PERSP", "select count(*) from persp"},
    {"COMP", "select count(*) from customer"},
    {"CONT", "select count(*) from contacts cn join customer cs on cs.idcust = cn.idcust"},
    {"EVENT_TYPE", "select count(*) from histtype"},
    {"EVENT", "select count(*) from history h join customer c on c.idcust = h.idcust"},
    {"WRK_COUS_BEG", "select count(*) from prichina2"},
    {"WRK_COUS_FAIL", "select count(*) from otkaz"},
    {"WRK_TYPE", "select count(*) from sdelkatype"},
    {"DOGOV", "select count(*) from dog"},
    {"WRK", "select count(*) from sdelka"},
    {"TOV", "select count(*) from tovar"},
    {"SALES", "select count(*) from sales"},
    {"STAGE", "select count(*) from etap"},
    {"WRK_STAGE", "select count(*) from etaps e join sdelka s on s.idsdelka = e.idsdelka"},
    {"STAGE_TMPL", "select count(*) from sdelkatype t, etap e where t.idsdelkatype <> 0"},
    {"PLAT", "select count(*) from (select s.idsdelka, o.dateopl from oplata o join sales s "
             "on s.idsale = o.idsale group by s.idsdelka, o.dateopl)"},
    {"OPL", "select count(*) from oplata o join sales s on s.idsale = o.idsale"},
    {"WRK_DOC", "select count(*) from sdelka where datenakl is not null"},
    {"SALES_DOC", "select count(*) from sales s join sdelka d on d.idsdelka = s.idsdelka where d.datenakl is not null"},
    {"MAT", "select count(*) from item"},
    {"MAT_FILE", "select count(*) from itempath"},
    {"PACK", "select count(*) from orders"},
    {"PACK_MAT_LNK", "select count(*) from (select iditem, idorder from items group by iditem, idorder)"},
    {"USR_LST", "select (select count(*) from grklient) + (select count(*) from locgrkl) from rdb$database"},
    {"USR_LNK", "select (select count(*) from (select distinct idgrklient, idcust from gr_kl)) + "
                "(select count(*) from loc_kl l join locgrkl l2 on l2.idlocgrkl = l.idlocgrkl) from rdb$database"},
    {"USR_GRP", "select count(distinct iduser) from locgrkl"},
    {"GRP", "select (select count(*) from otdel) + (select count(*) from reklama) + (select count(*) from country) + "
            "(select count(*) from segmentt) + (select count(*) from prichina) + (select count(*) from grtovar) + "
            "(select count(*) from gritem) from rdb$database"},
};

// Each query must return a row with a number in its first column. The statement is closed after
// every query, so one st serves them all, and the caller keeps its transaction open meanwhile.
std::map<std::string, int64_t> Counts(Statement& st, const std::map<std::string, std::string>& queries) {
    std::map<std::string, int64_t> counts;
    for (const auto& [table, sql] : queries) {
        st.Run(sql);
        counts[table] = st.Column(0).AsInt64();
        st.Close();
    }
    return counts;
}

// Uses the real SourceCleanup, so a change in its deletions moves the expectation along with the
// conversion. Firebird does not undo generator draws on rollback, which is harmless to the
// comparison: it is about numbers of rows, not keys.
std::map<std::string, int64_t> ExpectedTargetRows(const std::filesystem::path& source) {
    SilentReporter reporter;
    RunContext run(reporter);
    run.db1.SetParams(SourceParams(source));
    run.db1.Open();
    run.tr1.Start();
    SourceCleanup(run);
    // Counted on sql11 between the clean-up and the rollback, the only time when the cleaned rows
    // can be seen.
    auto counts = Counts(run.sql11, kExpectedRows);
    run.tr1.Rollback();
    return counts;
}

// Called once on the fresh target and once after the run. MinorVersion is not a row count but
// travels in the same map, so that a single comparison covers the completion mark too.
std::map<std::string, int64_t> TargetRows(const std::filesystem::path& target) {
    Connection db(TargetParams(target));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::map<std::string, std::string> queries;
    // Only the table names of kExpectedRows are used here; its queries are for the old database.
    for (const auto& entry : kExpectedRows) queries[entry.first] = "select count(*) from " + entry.first;
    auto counts = Counts(st, queries);
    st.Run("select main_value from main where main_name = 'MinorVersion'");
    counts["MinorVersion"] = st.Column(0).AsInteger();
    st.Close();
    tr.Commit();
    return counts;
}

// count(*) of every table the run writes.
std::map<std::string, int64_t> EveryTargetCount(const std::filesystem::path& target) {
    Connection db(TargetParams(target));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    std::map<std::string, std::string> queries;
    for (const std::string& table : TargetTablesWritten()) queries[table] = "select count(*) from " + table;
    auto counts = Counts(st, queries);
    tr.Commit();
    return counts;
}

// Opens its own connection and transaction, so it sees committed data only, without any clean-up
// applied.
int64_t SourceCount(const std::filesystem::path& source, const std::string& sql) {
    Connection db(SourceParams(source));
    db.Open();
    Transaction tr(db);
    tr.Start();
    Statement st(db, tr);
    st.Run(sql);
    const int64_t n = st.Column(0).AsInt64();
    st.Close();
    tr.Commit();
    return n;
}

}  // namespace

TEST(EndToEnd, ConvertsTheSampleDatabaseCompletelyAndLeavesTheOldOneAsItWas) {
    RunFolder folder;
    std::filesystem::remove(folder.SourceFile());
    MakeSourceDatabase(folder.SourceFile());
    FillSampleSource(SourceParams(folder.SourceFile()), SampleOptions{7, 2});
    // Taken before the trial clean-up, so the later comparisons would also show rows that the
    // trial had failed to roll back.
    const auto sourceBefore = folder.SourceRows();
    auto expected = ExpectedTargetRows(folder.SourceFile());
    const auto fresh = TargetRows(folder.TargetFile());
    // These tables are not empty in a fresh target. If it held 7 groups and the old database
    // supplied 30, the converted target must hold 37.
    expected["GRP"] += fresh.at("GRP");          // the root groups of the fresh target
    expected["USR_GRP"] += fresh.at("USR_GRP");  // user group 1 of the fresh target
    expected["MinorVersion"] = 0;                // the completion mark
    const auto countsBefore = EveryTargetCount(folder.TargetFile());
    // Counted on the uncleaned database, because the clean-up deletes exactly these contacts. It
    // never deletes customers, so the number still holds when the report's deletions are checked
    // against it.
    const int64_t orphanContacts = SourceCount(
        folder.SourceFile(), "select count(*) from contacts c where not exists (select * from customer where idcust = c.idcust)");

    SilentReporter reporter;
    RunSettings settings;
    settings.workingFolder = folder.Path();
    ConversionRun run(reporter, settings);
    ASSERT_NO_THROW(run.Execute());
    EXPECT_EQ(reporter.beeps, 1);

    // Compares whole maps, so one wrong table is enough to fail.
    EXPECT_EQ(TargetRows(folder.TargetFile()), expected);
    // Guards against an empty sample, for which zero would equal zero and the comparison above
    // would prove nothing.
    EXPECT_GT(expected.at("EVENT"), 0);
    EXPECT_GT(expected.at("OPL"), 0);
    EXPECT_EQ(folder.SourceRows(), sourceBefore);

    // The report: every table with the counts the target really holds, the clean-up's counts, the progress.
    ASSERT_TRUE(run.HasReport());
    const RunReport& report = run.Report();
    EXPECT_TRUE(report.succeeded);
    const auto countsAfter = EveryTargetCount(folder.TargetFile());
    // Equal sizes make the loop below complete: with each target table found in the report, the
    // report can hold no table beyond them. It is an ASSERT so that the lookups do not start on a
    // mismatch.
    ASSERT_EQ(report.targetTables.size(), countsAfter.size());
    for (const auto& [table, count] : countsAfter) {
        EXPECT_EQ(report.targetTables.at(table).before, countsBefore.at(table)) << table;
        EXPECT_EQ(report.targetTables.at(table).after, count) << table;
    }
    EXPECT_EQ(report.targetTables.at("COMP").sources, "customer");
    EXPECT_EQ(report.targetTables.at("COMP").rowsRead, expected.at("COMP"));
    // The report may have no entry for contacts, which counts as nothing deleted.
    EXPECT_EQ(report.cleanup.count("contacts") ? report.cleanup.at("contacts").deleted : 0, orphanContacts);
    EXPECT_EQ(report.phases.size(), 12u);
    ASSERT_FALSE(reporter.progress.empty());
    EXPECT_EQ(reporter.progress.front(), 0);
    EXPECT_EQ(reporter.progress.back(), 100);
    // Progress may repeat a value but must not go back. This is checked before the second run,
    // which uses the same reporter.
    EXPECT_TRUE(std::is_sorted(reporter.progress.begin(), reporter.progress.end()));
    EXPECT_GT(reporter.progress.size(), 20u);  // rows move it, not only the phases
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "2" / "conversion-report.txt"));

    // A converted target carries version 0 and is refused by a second run.
    ConversionRun again(reporter, settings);
    // FAIL returns from the test without throwing, so the handler below sees only what Execute
    // throws. An exception of another type would pass it by and fail the test.
    try {
        again.Execute();
        FAIL() << "a second run was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(ToUtf8(e.what()), "База данных для Tarvik 2 не той версии.\rОбнаружена версия 2.0");
    }
    // The refused run must not have touched the old database either.
    EXPECT_EQ(folder.SourceRows(), sourceBefore);
}
