#include "db/Transaction.h"

#include <ibase.h>

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Statement.h"
#include "db/Status.h"

namespace qx {

Transaction::Transaction(Connection& db) : db_(db) { db_.Register(this); }

Transaction::~Transaction() {
    // Never commit by accident: a transaction left active at destruction is undone.
    if (IsActive()) {
        ISC_STATUS_ARRAY status;
        isc_tr_handle h = handle_;
        isc_rollback_transaction(status, &h);
        handle_ = 0;
    }
    db_.Unregister(this);
}

void Transaction::Start() {
    if (IsActive()) throw Error("Transaction is already active");
    if (!db_.IsOpen()) throw Error("Database is not open");
    std::string tpb = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    if (noAutoUndo_) tpb.push_back(isc_tpb_no_auto_undo);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = 0;
    isc_db_handle dbh = db_.Handle();
    isc_start_transaction(status, &h, 1, &dbh, static_cast<unsigned short>(tpb.size()), tpb.data());
    CheckStatus(status, db_.Params().path);
    handle_ = h;
}

namespace {
void RequireActive(const Transaction& t) {
    if (!t.IsActive()) throw Error("Transaction is not active");
}
}  // namespace

void Transaction::Commit() {
    RequireActive(*this);
    for (Statement* s : db_.statements_)
        if (&s->Trans() == this) s->Close();
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    isc_commit_transaction(status, &h);
    CheckStatus(status, db_.Params().path);
    handle_ = 0;
}

void Transaction::Rollback() {
    RequireActive(*this);
    for (Statement* s : db_.statements_)
        if (&s->Trans() == this) {
            try {
                s->Close();
            } catch (const Error&) {
            }
        }
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    isc_rollback_transaction(status, &h);
    CheckStatus(status, db_.Params().path);
    handle_ = 0;
}

void Transaction::CommitRetaining() {
    RequireActive(*this);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    isc_commit_retaining(status, &h);
    CheckStatus(status, db_.Params().path);
}

void Transaction::RollbackRetaining() {
    RequireActive(*this);
    ISC_STATUS_ARRAY status;
    isc_tr_handle h = handle_;
    isc_rollback_retaining(status, &h);
    CheckStatus(status, db_.Params().path);
}

void Transaction::EndOnClose() { Commit(); }

}  // namespace qx
