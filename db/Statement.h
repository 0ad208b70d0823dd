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
class Statement {
public:
    Statement(Connection& db, Transaction& tr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void SetText(std::string text);  // closes the statement first
    const std::string& Text() const { return text_; }

    void Execute();  // a SELECT stands on its first row afterwards; executing an open SELECT fails
    bool Eof() const;  // no current row; true for anything but an open SELECT
    void Next();
    void Close();  // closes an open result; the prepared statement stays
    // From the current row on, a thread of its own fetches the rows ahead while the caller works on
    // the ones before; the rows and values are the same. Close (or the destructor) stops it, and
    // must come before the statement's transaction ends.
    void ReadAhead();
    int64_t RowsAffected();  // rows of the last INSERT, UPDATE or DELETE, else -1

    // Close, set the text, execute: the way the run issues a statement of its own.
    void Run(std::string text);

    Field Column(std::string_view name);
    Field Column(int index);
    int ColumnCount();
    Field Param(std::string_view name);
    // The parameters' names, upper-cased, in the order of their first place in the text.
    std::vector<std::string> ParamNames();
    bool IsSelect();

    Connection& Database() { return db_; }
    Transaction& Trans() { return tr_; }

private:
    friend class Field;
    friend class Connection;
    friend class Transaction;
    struct Impl;  // the engine's handle, descriptors and buffers

    void Prepare();
    void ReleaseOnClose();  // the connection closes: the handle is gone
    void StopReadAhead() noexcept;
    void FreeHandle() noexcept;
    bool FetchRow();
    Variant ColumnValue(int index);
    const Variant& ParamValue(int index);
    void SetParamValue(int index, const Variant& value);

    Connection& db_;
    Transaction& tr_;
    std::string text_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qx
