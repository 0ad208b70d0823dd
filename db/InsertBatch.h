#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/Variant.h"

namespace qx {

class Statement;

// Executions of one INSERT gathered and sent several at a time: one EXECUTE BLOCK whose parameters
// carry the rows' values and whose body repeats the insert once per row, in their order. Through a
// server that is one round trip for many rows; the engine runs the inserts as the insert itself
// would, generator calls included. Firebird 2.0 and later take it.
class InsertBatch {
public:
    // Nothing when the insert cannot be sent so: a server without EXECUTE BLOCK, a marker whose type
    // a block cannot declare, or rows too wide for more than a few in one block.
    static std::unique_ptr<InsertBatch> For(Statement& insert);
    ~InsertBatch();
    InsertBatch(const InsertBatch&) = delete;
    InsertBatch& operator=(const InsertBatch&) = delete;

    size_t Capacity() const { return capacity_; }
    size_t Size() const { return rows_.size(); }
    bool Empty() const { return rows_.empty(); }
    // No room for another row: as many as a block takes, or as much text into blobs as one message
    // carries.
    bool Full() const;

    // Takes the insert's parameter values now set as the next row.
    void Add();
    // Sends every row gathered, in order, in as few statements as their count allows. On a failure the
    // rows before Sent() are in, the failing statement was undone by the engine whole, and the error
    // leaves; the rows stay for the caller.
    void Send();
    size_t Sent() const { return sent_; }
    // Gives the insert's parameters the values of a gathered row, to send it alone.
    void Restore(size_t row);
    void Clear();

private:
    struct Block;
    InsertBatch(Statement& insert, size_t capacity, std::vector<std::string> declarations);
    Block& BlockOf(size_t rows);
    void SendBlock(size_t first, size_t rows);
    void SendAlone(size_t row);
    void CheckText() const;

    Statement& insert_;
    uint64_t insertText_;  // the insert's text the batch was built for
    size_t capacity_;
    std::vector<std::string> declarations_;  // each marker's type as a block declares it
    std::vector<std::vector<Variant>> rows_;
    size_t blobText_ = 0;  // bytes of text the gathered rows send into blob markers
    size_t sent_ = 0;
    std::map<size_t, std::unique_ptr<Block>> blocks_;  // prepared, by their number of rows
};

}  // namespace qx
