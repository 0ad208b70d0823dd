#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace qx {

// The one order of every row the run gives to any of its writers, as one row at a time would write
// them. Rows may wait in the batches of several writers at once; whenever the run must stop at a row
// or list it (a refused batch, a row refused alone, a value that cannot be read, a row whose parent
// was refused), every row given before it is sent first, and a refusal among them is found in the
// order the rows were given. So the row a conversion names, and the rows a trial lists, are those
// one row at a time gives.
class RowOrder {
public:
    // What the order asks of a writer whose rows may wait.
    class Writer {
    public:
        // The number of its oldest waiting row; 0 when none waits.
        virtual int64_t FirstWaiting() const = 0;
        // The writer whose rows its rows belong to: its batches go first.
        virtual Writer* ParentWriter() const = 0;
        // Sends its rows given before `before` in batches (with `wholeBlocksOnly`, only as many as
        // fill whole blocks, the rest waiting); false when the engine refused one: the rows of the
        // refused statement and after it wait still, to go alone.
        virtual bool SendBatched(int64_t before, bool wholeBlocksOnly) = 0;
        // Sends its oldest waiting row alone: written, listed or, in a conversion, the run's end.
        virtual void SendFirstAlone() = 0;

    protected:
        ~Writer() = default;
    };

    static constexpr int64_t kAll = std::numeric_limits<int64_t>::max();

    RowOrder() = default;
    RowOrder(const RowOrder&) = delete;
    RowOrder& operator=(const RowOrder&) = delete;

    // The number of the row now given to a writer, from 1.
    int64_t Number() { return ++numbered_; }

    void Join(Writer& writer) { writers_.push_back(&writer); }
    void Leave(Writer& writer);

    // Whether a row given up to `row` still waits in some writer.
    bool AnyWaitingUpTo(int64_t row) const;
    // Sends every waiting row given before `before`: in batches, each writer after the one its rows
    // belong to; once the engine refuses a batch, every one of them alone in the order given.
    void SendWaitingBefore(int64_t before);
    // A writer's batch holds a block's rows: its parents' rows go in as many whole blocks as they fill,
    // then its own rows whose parents are in, likewise; the rest waits on. So a payment's lines and
    // documents both go in whole blocks, not in the pieces their interleaving would cut.
    void SendWholeBlocks(Writer& full);

    // In a trial: a row that was not written, with its place in the operator's words.
    void NoteNotWritten(int64_t row, std::string place) { notWritten_.emplace(row, std::move(place)); }
    // Its place, when the row was not written; nothing otherwise.
    const std::string* NotWritten(int64_t row) const;

private:
    bool SendBatchedAfterParents(Writer& writer, int64_t before, std::vector<Writer*>& sent);
    Writer* JoinedParent(const Writer& writer) const;
    void SendAloneInOrder(int64_t before);

    std::vector<Writer*> writers_;
    int64_t numbered_ = 0;
    std::unordered_map<int64_t, std::string> notWritten_;
};

}  // namespace qx
