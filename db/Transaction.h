#pragma once
#include <memory>
#include <vector>

namespace qx {

class Connection;
class Statement;

// A read-committed, record-version, no-wait transaction on one connection. Work becomes durable only
// by an explicit commit: a transaction still active when its connection closes, or when it is
// destroyed, is rolled back. It may outlive its connection; it then refuses every use.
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

    Connection& Database();  // fails when the connection is gone

    struct Handle;  // the client's transaction handle
    Handle& ClientHandle() { return *handle_; }  // for Statement only

private:
    friend class Connection;
    friend class Statement;
    void RequireActive() const;
    void Register(Statement* s);
    void Unregister(Statement* s);
    void CloseCursors() noexcept;  // the transaction ends: every open result of its statements goes

    Connection* db_;  // null once the connection is destroyed
    std::vector<Statement*> statements_;
    std::unique_ptr<Handle> handle_;
    bool noAutoUndo_ = false;
};

}  // namespace qx
