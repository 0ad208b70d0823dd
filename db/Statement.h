#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/Field.h"
#include "db/MarkerType.h"
#include "db/Variant.h"

namespace qx {

class Connection;
class Transaction;

// How a statement's text is to be taken, besides the text itself.
struct TextOptions {
    // The engine's own "?" markers, given values by position (SetMarkerValues); every colon is the
    // text's own (a block's variables). Otherwise ":name" parameters.
    bool positionalMarkers = false;
    // A select whose columns after its first `ownColumns` each carry, where not NULL, the text of the
    // own blob column `carriedBlobOf` names for it: readers see only the own columns, and a blob is
    // read only when its text did not come in the row. -1: every column is the select's own.
    int ownColumns = -1;
    std::vector<int> carriedBlobOf{};
    // The SQL dialect the text is written in; 0: the connection's. Dialect 3 on a dialect 1 database
    // gives a generator's value whole, which dialect 1 cuts to 32 bits.
    int dialect = 0;

    bool operator==(const TextOptions&) const = default;
};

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

    void SetText(std::string text, TextOptions options = {});  // closes the statement first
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
    // Prepares the text now, where it was not: a text the server cannot take fails here.
    void Prepare();

    // Close, set the text, execute: the way the run issues a statement of its own.
    void Run(std::string text);

    Field Column(std::string_view name);
    Field Column(int index);
    int ColumnCount();
    std::vector<std::string> ColumnNames();  // as the engine names them (their aliases), in order
    bool IsTextBlobColumn(int index);
    Field Param(std::string_view name);
    // The parameters' names, upper-cased, in the order of their first place in the text.
    std::vector<std::string> ParamNames();
    bool IsSelect();
    bool IsInsert();

    // The markers of the prepared text, one by one: how the engine declared each, and the values set.
    std::vector<MarkerType> MarkerTypes();
    std::vector<Variant> MarkerValues();
    // Values for the markers from `first` on, one each, as a parameter's setter converts them; for
    // positional markers the only way.
    void SetMarkerValues(const std::vector<Variant>& values, size_t first = 0);

    Connection& Database();  // fail when the object is gone
    Transaction& Trans();

private:
    friend class Field;
    friend class Connection;
    friend class Transaction;
    struct Impl;  // the engine's handle, descriptors and buffers

    void ReleaseOnClose();  // the connection closes: the handle is gone
    void StopReadAhead() noexcept;
    void FreeHandle() noexcept;
    bool FetchRow();
    Variant ColumnValue(int index);
    const Variant& ParamValue(int index);
    std::string FieldName(bool isParam, int index) const;  // a column's alias, or a parameter's name
    void SetParamValue(int index, const Variant& value);
    void CheckField(uint64_t textVersion) const;
    unsigned short Dialect() const;  // the text's, else the connection's
    const std::string& DatabaseName() const;

    Connection* db_;   // null once the connection object is destroyed
    Transaction* tr_;  // null once the transaction object is destroyed
    std::string text_;
    TextOptions options_;
    uint64_t textVersion_ = 0;  // changes with the text; a field knows the one it was taken under
    std::unique_ptr<Impl> impl_;
};

}  // namespace qx
