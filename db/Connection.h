#pragma once
#include <optional>
#include <string>
#include <vector>

namespace qx {

class Transaction;
class Statement;

// Makes the client library take file names as UTF-8; done before its first use (Open does it).
void UseUtf8FileNames();

struct ConnectionParams {
    std::string path;              // a local file (embedded engine) or host:path
    std::string user_name = "SYSDBA";
    std::string password;          // never logged or shown
    std::string lc_ctype;          // empty: no character set
    int dialect = 3;               // requested; lowered to the database's own on open
    std::optional<bool> forced_writes;  // set: switches the database's synchronous writes on open
    int page_buffers = 0;          // the attachment's page cache in pages; 0: the server's default
};

// One attachment to a database. Closing it while one of its transactions is active commits that
// transaction; statements keep their texts across a close and prepare again on the next use.
class Connection {
public:
    Connection() = default;
    explicit Connection(ConnectionParams params) : params_(std::move(params)) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void SetParams(ConnectionParams params);
    const ConnectionParams& Params() const { return params_; }

    void Open();
    void Close();
    bool IsOpen() const { return handle_ != 0; }
    int Dialect() const { return dialect_; }  // the dialect in effect while open

    // One entry per attachment to this database, our own included.
    std::vector<std::string> AttachedUserNames();
    // Whether the database writes its pages synchronously.
    bool ForcedWrites();

    // Creates a new, empty database file and leaves this connection open on it.
    void CreateDatabase(int dialect, const std::string& characterSet, int pageSize = 8192);
    // Deletes the database file this connection is open on.
    void DropDatabase();

    unsigned int& Handle() { return handle_; }  // for Transaction and Statement only

private:
    friend class Transaction;
    friend class Statement;
    void Register(Transaction* t);
    void Unregister(Transaction* t);
    void Register(Statement* s);
    void Unregister(Statement* s);

    ConnectionParams params_;
    unsigned int handle_ = 0;
    int dialect_ = 3;
    std::vector<Transaction*> transactions_;
    std::vector<Statement*> statements_;
};

}  // namespace qx
