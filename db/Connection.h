#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/EngineProfile.h"
#include "platform/SecretText.h"

namespace qx {

class Transaction;
class Statement;

struct ConnectionParams {
    std::filesystem::path path;    // the database file; through a server, its path on the server's machine
    std::string server;            // "host" or "host/port" of a server; empty: the embedded engine
    std::string user_name = "SYSDBA";
    SecretText password;           // never logged, shown or written anywhere
    std::string lc_ctype;          // empty: no character set
    int dialect = 3;               // requested; lowered to the database's own on open
    bool keepsDialect = false;     // set: statements speak the requested dialect on a database of a lower one
    std::optional<bool> forced_writes;  // set: switches the database's synchronous writes on open
    int page_buffers = 0;          // the attachment's page cache in pages; 0: the server's default
    std::optional<EngineProfile> engine;  // set: the server is taken to be of this kind, not asked

    // "host/port:path" (UTF-8), or the path alone: how errors name the database they concern.
    std::string ConnectionString() const;
    // The same for a message of the program (Windows-1251).
    std::string NameForMessages() const;
};

// One attachment to a database. Closing it rolls back a transaction still active: work is made durable
// only by an explicit commit. Statements keep their texts across a close and prepare again on the next
// use after a reopen; until then they refuse. Transactions and statements may outlive the connection
// object: they then refuse every use.
class Connection {
public:
    Connection();
    explicit Connection(ConnectionParams params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void SetParams(ConnectionParams params);
    const ConnectionParams& Params() const { return params_; }
    // Params().ConnectionString(), kept: errors of every call name their database.
    const std::string& Name() const { return name_; }

    void Open();
    void Close();
    bool IsOpen() const;
    int Dialect() const { return dialect_; }  // the dialect in effect while open

    // What the server said it is, and what the program takes it to be, from the last open.
    const std::string& ServerVersion() const { return serverVersion_; }
    const EngineProfile& Profile() const { return profile_; }

    // One entry per attachment to this database, our own included.
    std::vector<std::string> AttachedUserNames();
    // Whether the database writes its pages synchronously.
    bool ForcedWrites();

    // Creates a new, empty database file and leaves this connection open on it.
    void CreateDatabase(int dialect, const std::string& characterSet, int pageSize = 8192);
    // Deletes the database file this connection is open on.
    void DropDatabase();

    struct Handle;  // the client's attachment handle
    Handle& ClientHandle() { return *handle_; }  // for Transaction and Statement only

private:
    friend class Transaction;
    friend class Statement;
    void Register(Transaction* t);
    void Unregister(Transaction* t);
    void Register(Statement* s);
    void Unregister(Statement* s);
    void ReleaseAll();  // the attachment is gone: every transaction and statement forgets its handle
    void TakeAttachment(Handle attached);  // reads what the server is; detaches again when that fails
    void ReadServerFacts();
    std::string Info(char item, std::size_t room);

    ConnectionParams params_;
    std::string name_;
    std::unique_ptr<Handle> handle_;
    int dialect_ = 3;
    std::string serverVersion_;
    EngineProfile profile_;
    std::vector<Transaction*> transactions_;
    std::vector<Statement*> statements_;
};

}  // namespace qx
