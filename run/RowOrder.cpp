#include "run/RowOrder.h"

#include <algorithm>

namespace qx {

void RowOrder::Leave(Writer& writer) { std::erase(writers_, &writer); }

bool RowOrder::AnyWaitingUpTo(int64_t row) const {
    return std::any_of(writers_.begin(), writers_.end(), [&](const Writer* w) {
        const int64_t first = w->FirstWaiting();
        return first > 0 && first <= row;
    });
}

const std::string* RowOrder::NotWritten(int64_t row) const {
    const auto found = notWritten_.find(row);
    return found == notWritten_.end() ? nullptr : &found->second;
}

RowOrder::Writer* RowOrder::JoinedParent(const Writer& writer) const {
    Writer* parent = writer.ParentWriter();
    return parent && std::find(writers_.begin(), writers_.end(), parent) != writers_.end() ? parent : nullptr;
}

bool RowOrder::SendBatchedAfterParents(Writer& writer, int64_t before, std::vector<Writer*>& sent) {
    if (std::find(sent.begin(), sent.end(), &writer) != sent.end()) return true;
    sent.push_back(&writer);
    Writer* parent = JoinedParent(writer);
    if (parent && !SendBatchedAfterParents(*parent, before, sent)) return false;
    return writer.SendBatched(before, false);
}

void RowOrder::SendWholeBlocks(Writer& full) {
    std::vector<Writer*> chain{&full};  // the full writer and its parents, the oldest parent last
    while (Writer* parent = JoinedParent(*chain.back())) {
        if (std::find(chain.begin(), chain.end(), parent) != chain.end()) break;
        chain.push_back(parent);
    }
    int64_t before = kAll;
    for (auto w = chain.rbegin(); w != chain.rend(); ++w) {
        if (!(*w)->SendBatched(before, true)) {
            SendAloneInOrder(kAll);
            return;
        }
        // A child's row given after a parent's row that still waits may belong to it: it waits too.
        if (const int64_t waiting = (*w)->FirstWaiting(); waiting > 0) before = std::min(before, waiting);
    }
}

void RowOrder::SendWaitingBefore(int64_t before) {
    if (!AnyWaitingUpTo(before - 1)) return;
    // Rows of different writers go to different tables, and a row's parent goes before it: whole
    // batches give the rows one at a time would, as long as the engine takes them.
    std::vector<Writer*> sent;
    bool refused = false;
    for (Writer* writer : std::vector<Writer*>(writers_)) {
        if (!SendBatchedAfterParents(*writer, before, sent)) {
            refused = true;
            break;
        }
    }
    if (refused) SendAloneInOrder(before);
}

void RowOrder::SendAloneInOrder(int64_t before) {
    // The first refused row is found as one row at a time finds it.
    for (;;) {
        Writer* next = nullptr;
        int64_t first = before;
        for (Writer* w : writers_) {
            const int64_t waiting = w->FirstWaiting();
            if (waiting > 0 && waiting < first) {
                first = waiting;
                next = w;
            }
        }
        if (!next) return;
        next->SendFirstAlone();
    }
}

}  // namespace qx
