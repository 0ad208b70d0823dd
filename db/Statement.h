#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Currency.h"
#include "db/DateTime.h"
#include "db/Variant.h"

namespace qx {

class Connection;
class Transaction;
class Statement;

// A column of the current row, or a named parameter (every occurrence of the name), of a statement.
// Readers: NULL reads as 0 / empty text / Null / 0 / 30 December 1899.
// Setters convert to the engine's type of each occurrence; empty text set into a parameter that is
// not of a text type sets NULL.
class Field {
public:
    bool IsNull() const;
    int32_t AsInteger() const;  // text is parsed as a whole number (or fails); fractions cut toward zero
    int64_t AsInt64() const;
    std::string AsText() const;
    Variant AsVariant() const;
    Currency AsCurrency() const;
    DateTime AsDateTime() const;
    double AsDouble() const;

    void SetInteger(int64_t value);
    void SetText(std::string_view value);
    void SetVariant(const Variant& value);  // Null sets NULL
    void SetCurrency(Currency value);
    void SetDate(DateTime value);
    void SetDouble(double value);
    void SetNull();

private:
    friend class Statement;
    Field(Statement* st, bool isParam, int id) : st_(st), isParam_(isParam), id_(id) {}
    Statement* st_;
    bool isParam_;
    int id_;  // column index, or the index of a parameter name
};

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
    bool IsSelect();

    Connection& Database() { return db_; }
    Transaction& Trans() { return tr_; }

    struct Impl;  // the engine's descriptors and buffers

private:
    friend class Field;
    friend class Connection;
    void Prepare();
    void ReleaseOnClose();  // the connection closes: the handle is gone
    void StopReadAhead() noexcept;

    Connection& db_;
    Transaction& tr_;
    std::string text_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qx
