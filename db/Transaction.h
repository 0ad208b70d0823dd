#pragma once
#include <memory>

namespace qx {

class Connection;

// A read-committed, record-version, no-wait transaction on one connection.
class Transaction {
public:
    explicit Transaction(Connection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Start();  // fails when already active or when the connection is closed
    void Commit();
    void Rollback();
    void CommitRetaining();    // work becomes durable; the transaction and its cursors go on
    void RollbackRetaining();  // work since the start or the last commit is undone; it goes on
    bool IsActive() const;

    // Skips the undo log of the transaction; for bulk loads that never roll back part of their work.
    void SetNoAutoUndo(bool on) { noAutoUndo_ = on; }

    Connection& Database() { return db_; }

    struct Handle;  // the client's transaction handle
    Handle& ClientHandle() { return *handle_; }  // for Statement only

private:
    friend class Connection;
    void EndOnClose();  // the connection closes: commit what is active
    void RequireActive() const;

    Connection& db_;
    std::unique_ptr<Handle> handle_;
    bool noAutoUndo_ = false;
};

}  // namespace qx
