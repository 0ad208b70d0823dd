/*
 * Gives a test its own copy of the source database and runs the test's SQL on it, converting from
 * UTF-8 to Windows-1251 on the way in and back for the rows. The constructor opens the attachment,
 * then the transaction, then the statement; the destructor releases them in reverse.
 */
#include "source_prep/SourceFixture.h"

#include "db/Encoding.h"
#include "support/EveryRow.h"
#include "support/RowText.h"

namespace qx::test {

SourceFixture::SourceFixture() {
    sourcePath = CopyFreshSourceDatabase(dir.Path() / "source.fdb");
    run.db1.SetParams(LocalParams(sourcePath, "WIN1251", 1));
    run.db1.Open();
    run.tr1.Start();
    // Kept apart from the run's statements, so a helper query leaves run.sql11's text for tests to
    // inspect.
    own_ = std::make_unique<Statement>(run.db1, run.tr1);
}

SourceFixture::~SourceFixture() {
    own_.reset();
    // Nothing of a test is kept; a failure here must not hide the test's own result.
    try {
        if (run.tr1.IsActive()) run.tr1.Rollback();
        run.db1.Close();
    } catch (const std::exception&) {
    }
}

void SourceFixture::Exec(std::string_view sqlUtf8) {
    own_->Run(ToCp1251(sqlUtf8));
    own_->Close();
}

std::vector<std::string> SourceFixture::Rows(std::string_view sqlUtf8) {
    std::vector<std::string> rows;
    for (const auto& row : QueryRows(*own_, ToCp1251(sqlUtf8))) rows.push_back(ToUtf8(Joined(row)));
    return rows;
}

int SourceFixture::Int(std::string_view sqlUtf8) {
    own_->Run(ToCp1251(sqlUtf8));
    const int value = own_->Eof() ? 0 : own_->Column(0).AsInteger();
    own_->Close();
    return value;
}

std::vector<std::string> SourceFixture::Snapshot() { return EveryRow(run.db1, run.tr1); }

}  // namespace qx::test
