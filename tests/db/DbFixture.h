/*
 * Gives a test its own temporary database with a running transaction. A test calls OpenNew before
 * it touches db, tr or st, which are null until then.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "db/Connection.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/TestDatabases.h"

namespace qx::test {

// A small database of its own, with the layer's connection, transaction and a statement ready.
class DbFixture : public ::testing::Test {
protected:
    void OpenNew(int dialect, const std::string& lc_ctype = "") {
        std::string name = "t";
        name += std::to_string(++count);
        file = dir.Path() / (name + ".fdb");
        db = std::make_unique<Connection>(LocalParams(file, lc_ctype, dialect));
        db->CreateDatabase(dialect, "WIN1251");
        tr = std::make_unique<Transaction>(*db);
        tr->Start();
        st = std::make_unique<Statement>(*db, *tr);
    }
    void Exec(const std::string& sql) {
        Statement s(*db, *tr);
        s.Run(sql);
    }
    void Ddl(const std::string& sql) {
        Exec(sql);
        // Retaining keeps the transaction running, so st stays usable while the new table or
        // generator is committed for the statements that follow.
        tr->CommitRetaining();
    }
    void TearDown() override {
        // Users go before what they use: the statement refers to the transaction and both to the
        // connection.
        st.reset();
        tr.reset();
        db.reset();
    }

    TempDir dir;
    int count = 0;
    std::filesystem::path file;
    std::unique_ptr<Connection> db;
    std::unique_ptr<Transaction> tr;
    std::unique_ptr<Statement> st;
};

}  // namespace qx::test
