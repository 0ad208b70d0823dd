#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/MarkerType.h"
#include "db/Variant.h"

namespace qx {

class Statement;

// Executions of one INSERT gathered and sent several at a time: one EXECUTE BLOCK whose parameters
// carry the rows' values and whose body repeats the insert once per row, in their order. Through a
// server that is one round trip for many rows. The engine converts every value as the insert itself
// would, and undoes a refused block whole. An insert whose text draws from a generator, whose draws
// outlast that undo, is never batched: callers give such keys as parameters. Firebird 2.0 and later
// take it.
class InsertBatch {
public:
    // Nothing when the insert cannot be sent so: a server without EXECUTE BLOCK, a text that draws
    // from a generator, a marker whose type a block cannot declare, or rows too wide for more than a
    // few in one block.
    static std::unique_ptr<InsertBatch> For(Statement& insert);
    ~InsertBatch();
    InsertBatch(const InsertBatch&) = delete;
    InsertBatch& operator=(const InsertBatch&) = delete;

    size_t Size() const { return rows_.size(); }
    // No room for another row: as many as a block takes, or as much text into blobs as one message
    // carries.
    bool Full() const { return rows_.size() >= capacity_ || TextFull(); }
    bool TextFull() const;
    // Rows for eight blocks wait: everything goes, whatever is left over. Rows wait beyond a block while
    // the rows they belong to fill theirs (a run of payments with many lines each); no fewer lets those
    // documents go in small pieces.
    bool Overfull() const { return rows_.size() >= 8 * capacity_; }

    // Takes the insert's parameter values now set as the next row.
    void Add();
    // Of the first `count` rows gathered, how many fill whole blocks.
    size_t InWholeBlocks(size_t count) const { return std::min(count, rows_.size()) / capacity_ * capacity_; }
    // Sends the first `count` rows gathered, in order, in as few statements as their count allows, and
    // forgets them. On a failure the rows sent before the failing statement are in and forgotten, the
    // failing statement was undone by the engine whole, and the error leaves; the rest stay gathered.
    void Send(size_t count);
    // Gives the insert's parameters the values of the first row gathered and forgets it, to send it alone.
    void RestoreFirst();

private:
    InsertBatch(Statement& insert, size_t capacity, std::vector<std::string> declarations);
    size_t NextBlock(size_t count) const;
    Statement& BlockOf(size_t rows);
    void SendBlock(size_t rows);
    void DropFirst(size_t rows);
    void CheckText() const;

    Statement& insert_;
    uint64_t insertText_;  // the insert's text the batch was built for
    size_t capacity_;
    std::vector<std::string> declarations_;  // each marker's type as a block declares it
    std::vector<MarkerType> types_;           // each marker's type as the engine described it
    std::vector<std::vector<Variant>> rows_;
    size_t blobText_ = 0;  // bytes of text the gathered rows send into blob markers
    std::map<size_t, std::unique_ptr<Statement>> blocks_;  // prepared, by their number of rows
};

}  // namespace qx
