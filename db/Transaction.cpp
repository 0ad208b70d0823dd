/*
 * Runs one engine transaction through the client library, a non-zero handle being the mark that it
 * is active. Start sets the handle; Commit and Rollback close the cursors of the registered
 * statements, end the transaction and clear the handle; the retaining forms leave handle and
 * cursors alone. Connection and statements are held by raw pointer, so registration on both sides
 * has to be undone when either end goes.
 */
#include "db/Transaction.h"

#include <algorithm>
#include <string>

#include "db/Connection.h"
#include "db/Encoding.h"
#include "db/Error.h"
#include "db/Handles.h"
#include "db/Statement.h"
#include "db/Status.h"

namespace qx {

namespace {

// What isc_start_multiple takes for each database of the transaction.
struct TransactionBlock {
    isc_db_handle* database;
    int tpbLength;
    const char* tpb;
};

Error ConnectionGone() {
    return Error(ToCp1251("Подключение к базе данных, в котором была начата транзакция, уже удалено."));
}

}  // namespace

Transaction::Transaction(Connection& db) : db_(&db), handle_(std::make_unique<Handle>()) { db.Register(this); }

Transaction::~Transaction() {
    // Never commit by accident: a transaction left active at destruction is undone.
    if (IsActive()) {
        // Cursors close first, while the transaction they read in still exists.
        CloseCursors();
        ISC_STATUS_ARRAY status;
        // The status is not checked, because a destructor must not throw.
        Client().isc_rollback_transaction(status, &handle_->value);
        handle_->value = 0;
    }
    // Statements may outlive the transaction; clearing their pointer keeps them from reaching a
    // destroyed object.
    for (Statement* s : statements_) s->tr_ = nullptr;
    if (db_) db_->Unregister(this);
}

Connection& Transaction::Database() {
    if (!db_) throw ConnectionGone();
    return *db_;
}

bool Transaction::IsActive() const { return handle_->value != 0; }

void Transaction::RequireActive() const {
    if (!db_) throw ConnectionGone();
    if (!IsActive())
        throw Error(ToCp1251("Транзакция к базе данных ") + db_->Params().NameForMessages() + ToCp1251(" не начата."),
                    {}, db_->Name());
}

void Transaction::Start() {
    Connection& db = Database();
    if (IsActive())
        throw Error(ToCp1251("Транзакция к базе данных ") + db.Params().NameForMessages() + ToCp1251(" уже начата."), {},
                    db.Name());
    if (!db.IsOpen())
        throw Error(ToCp1251("База данных ") + db.Params().NameForMessages() + ToCp1251(" не открыта."), {}, db.Name());
    std::string tpb = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    if (noAutoUndo_) tpb.push_back(isc_tpb_no_auto_undo);
    // The block points into tpb's own bytes, so it is built after the last push_back, which may
    // move them.
    TransactionBlock block{&db.ClientHandle().value, static_cast<int>(tpb.size()), tpb.data()};
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    Client().isc_start_multiple(status, &h, 1, &block);
    CheckStatus(status, db.Name());
    handle_->value = h;
}

// Swallows each Error so that one failing statement neither keeps the others open nor stops the
// rollback that follows.
void Transaction::CloseCursors() noexcept {
    for (Statement* s : statements_) {
        try {
            s->Close();
        } catch (const Error&) {
        }
    }
}

void Transaction::Commit() {
    RequireActive();
    // Unlike CloseCursors, this lets an error out: the commit is then not attempted, and the
    // transaction stays active for the caller to roll back.
    for (Statement* s : statements_) s->Close();
    ISC_STATUS_ARRAY status;
    Client().isc_commit_transaction(status, &handle_->value);
    CheckStatus(status, db_->Name());
    // Reached only on success; after a failed commit the handle stays set and IsActive remains
    // true.
    handle_->value = 0;
}

void Transaction::Rollback() {
    RequireActive();
    CloseCursors();
    ISC_STATUS_ARRAY status;
    Client().isc_rollback_transaction(status, &handle_->value);
    CheckStatus(status, db_->Name());
    handle_->value = 0;
}

void Transaction::CommitRetaining() {
    RequireActive();
    ISC_STATUS_ARRAY status;
    Client().isc_commit_retaining(status, &handle_->value);
    CheckStatus(status, db_->Name());
}

void Transaction::RollbackRetaining() {
    RequireActive();
    ISC_STATUS_ARRAY status;
    Client().isc_rollback_retaining(status, &handle_->value);
    CheckStatus(status, db_->Name());
}

void Transaction::Register(Statement* s) { statements_.push_back(s); }
void Transaction::Unregister(Statement* s) { std::erase(statements_, s); }

}  // namespace qx
