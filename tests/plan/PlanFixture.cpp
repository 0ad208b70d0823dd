/*
 * Gives each test its own copies of both databases, opens them through the RunContext, and offers
 * short helpers for filling and querying them. The helpers work inside the run's own transactions,
 * so a test and the phase it calls see each other's uncommitted rows. Each side has one statement
 * that all its helpers share, so every helper reads what it needs and closes the statement before
 * it returns.
 */
#include "plan/PlanFixture.h"

#include <fmt/format.h>

#include "support/RowText.h"

namespace qx::test {

namespace {

Variant FirstValue(Statement& st, std::string_view sql) {
    st.Run(std::string(sql));
    Variant v = st.Eof() ? Variant{Null{}} : st.Column(0).AsVariant();
    st.Close();
    return v;
}

// With no condition the where keyword has to go too, or the SQL would not parse.
std::string CountText(std::string_view table, std::string_view where) {
    if (where.empty()) return fmt::format("select count(*) from {}", table);
    return fmt::format("select count(*) from {} where {}", table, where);
}

}  // namespace

// The order matters: the files must exist before a connection opens, and the statements are made
// last, on open connections with started transactions.
PlanFixture::PlanFixture() {
    sourcePath = CopyFreshSourceDatabase(dir.Path() / "source.fdb");
    targetPath = CopyFreshTargetDatabase(dir.Path() / "target.fdb");
    run.db1.SetParams(LocalParams(sourcePath, "WIN1251", 1));
    run.db2.SetParams(LocalParams(targetPath));
    run.db1.Open();
    run.tr1.Start();
    run.db2.Open();
    run.tr2.Start();
    source_ = std::make_unique<Statement>(run.db1, run.tr1);
    target_ = std::make_unique<Statement>(run.db2, run.tr2);
}

PlanFixture::~PlanFixture() {
    // Own statements go before the connections they were made on.
    source_.reset();
    target_.reset();
    // Nothing of a test is kept; a failure here must not hide the test's own result.
    try {
        // A test may have ended a transaction already, so only an active one is rolled back, and
        // before its connection closes. The catch is needed because an exception leaving a
        // destructor ends the whole test program.
        if (run.tr1.IsActive()) run.tr1.Rollback();
        if (run.tr2.IsActive()) run.tr2.Rollback();
        run.db1.Close();
        run.db2.Close();
    } catch (const std::exception&) {
    }
}

Statement& PlanFixture::Source() { return *source_; }
Statement& PlanFixture::Target() { return *target_; }

void PlanFixture::ExecSource(std::string_view sql) {
    Source().Run(std::string(sql));
    Source().Close();
}

void PlanFixture::ExecTarget(std::string_view sql) {
    Target().Run(std::string(sql));
    Target().Close();
}

int64_t PlanFixture::CountSource(std::string_view table, std::string_view where) {
    Source().Run(CountText(table, where));
    // No check for an empty result is needed: count(*) without grouping gives exactly one row.
    int64_t n = Source().Column(0).AsInt64();
    Source().Close();
    return n;
}

int64_t PlanFixture::CountTarget(std::string_view table, std::string_view where) {
    Target().Run(CountText(table, where));
    int64_t n = Target().Column(0).AsInt64();
    Target().Close();
    return n;
}

Variant PlanFixture::SourceValue(std::string_view sql) { return FirstValue(Source(), sql); }
Variant PlanFixture::TargetValue(std::string_view sql) { return FirstValue(Target(), sql); }

// No row reads as 0, so a test expecting 0 cannot tell a stored zero from a missing row.
int64_t PlanFixture::TargetInt(std::string_view sql) {
    Target().Run(std::string(sql));
    int64_t v = Target().Eof() ? 0 : Target().Column(0).AsInt64();
    Target().Close();
    return v;
}

std::string PlanFixture::TargetText(std::string_view sql) {
    Target().Run(std::string(sql));
    std::string v = Target().Eof() ? std::string() : Target().Column(0).AsText();
    Target().Close();
    return v;
}

// A query that finds no row also counts as null.
bool PlanFixture::TargetIsNull(std::string_view sql) {
    Target().Run(std::string(sql));
    bool isNull = Target().Eof() || Target().Column(0).IsNull();
    Target().Close();
    return isNull;
}

std::vector<std::vector<std::string>> PlanFixture::TargetRows(std::string_view sql) { return QueryRows(Target(), sql); }

// A retaining commit keeps the transaction going, so the run's statements and the fixture's can
// carry on without a new Start.
void PlanFixture::CommitSource() { run.tr1.CommitRetaining(); }
void PlanFixture::CommitTarget() { run.tr2.CommitRetaining(); }

}  // namespace qx::test
