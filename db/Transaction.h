#pragma once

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
    bool IsActive() const { return handle_ != 0; }

    // Skips the undo log of the transaction; for bulk loads that never roll back part of their work.
    void SetNoAutoUndo(bool on) { noAutoUndo_ = on; }

    Connection& Database() { return db_; }
    unsigned int& Handle() { return handle_; }  // for Statement only

private:
    friend class Connection;
    void EndOnClose();  // the connection closes: commit what is active

    Connection& db_;
    unsigned int handle_ = 0;
    bool noAutoUndo_ = false;
};

}  // namespace qx
