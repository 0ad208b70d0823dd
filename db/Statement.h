#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Field.h"

namespace qx {

class Connection;
class Transaction;

// One SQL statement on a connection and its transaction. Parameters are written ":name" in the text;
// a name may occur several times, and a colon inside a quoted literal or a comment is not a parameter.
// It is prepared on first use; after its connection was closed it refuses until the connection is open
// again and then prepares anew, so it never runs on a handle of an earlier attachment. It may outlive its
// connection and transaction objects: it then refuses every use. Fields taken from it refuse once the
// statement has another text.
class Statement {
public:
    Statement(Connection& db, Transaction& tr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void SetText(std::string text);  // closes the statement first
    const std::string& Text() const { return text_; }
    // Changes whenever the text does: what a field or a binding of the statement was made under.
    uint64_t TextVersion() const { return textVersion_; }

    void Execute();  // a SELECT stands on its first row afterwards; executing an open SELECT fails
    bool Eof() const;  // no current row; true for anything but an open SELECT
    void Next();
    void Close();  // closes an open result; the prepared statement stays
    // From the current row on, a thread of its own fetches the rows ahead while the caller works on
    // the ones before; the rows and values are the same. Close (or the destructor) stops it, and
    // must come before the statement's transaction ends.
    void ReadAhead();
    // Rows of the last INSERT, UPDATE or DELETE, else -1; fails when the engine's answer lacks the count.
    int64_t RowsAffected();
    // Text blobs of a select up to `bytes` long arrive inside its rows, where the server casts blobs to
    // text, instead of by a blob read each through a round trip of their own; longer ones are read as
    // before. The values are the same; it takes effect with the next preparation of the text.
    void InlineShortTextBlobs(int bytes);

    // Close, set the text, execute: the way the run issues a statement of its own.
    void Run(std::string text);

    Field Column(std::string_view name);
    Field Column(int index);
    int ColumnCount();
    Field Param(std::string_view name);
    // The parameters' names, upper-cased, in the order of their first place in the text.
    std::vector<std::string> ParamNames();
    bool IsSelect();

    Connection& Database();  // fail when the object is gone
    Transaction& Trans();

private:
    friend class Field;
    friend class Connection;
    friend class Transaction;
    friend class InsertBatch;
    struct Impl;  // the engine's handle, descriptors and buffers

    void Prepare();
    void ReleaseOnClose();  // the connection closes: the handle is gone
    void StopReadAhead() noexcept;
    void FreeHandle() noexcept;
    bool FetchRow();
    Variant ColumnValue(int index);
    const Variant& ParamValue(int index);
    void SetParamValue(int index, const Variant& value);
    void CheckField(uint64_t textVersion) const;
    const std::string& DatabaseName() const;

    Connection* db_;   // null once the connection object is destroyed
    Transaction* tr_;  // null once the transaction object is destroyed
    std::string text_;
    uint64_t textVersion_ = 0;  // changes with the text; a field knows the one it was taken under
    std::unique_ptr<Impl> impl_;
};

}  // namespace qx
