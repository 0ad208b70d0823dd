/*
 * Walks the items of an engine answer without copying: each value is a view into the caller's
 * buffer, which must outlive it. At checks one item's bounds, and the other readers step from item
 * to item through it until it gives nothing.
 */
#include "db/InfoBuffer.h"

#include "db/ClientApi.h"

namespace qx {

std::optional<InfoBuffer::Item> InfoBuffer::At(std::size_t p) const {
    if (p + 3 > data_.size()) return std::nullopt;
    const auto code = static_cast<unsigned char>(data_[p]);
    if (code == isc_info_end || code == isc_info_truncated) return std::nullopt;
    const std::size_t length = static_cast<unsigned char>(data_[p + 1]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(data_[p + 2])) << 8;
    // A length that runs past the buffer ends the walk, so no view reaches outside it.
    if (p + 3 + length > data_.size()) return std::nullopt;
    return Item{code, data_.substr(p + 3, length)};
}

std::optional<InfoBuffer::Item> InfoBuffer::Find(unsigned char code) const {
    std::optional<Item> found;
    ForEach([&](const Item& item) {
        if (!found && item.code == code) found = item;
    });
    return found;
}

bool InfoBuffer::Truncated() const {
    std::size_t p = 0;
    while (auto item = At(p)) p += 3 + item->value.size();
    // Anything but the end item after the last whole one: the truncation mark or an item cut short.
    return p >= data_.size() || static_cast<unsigned char>(data_[p]) != isc_info_end;
}

int64_t InfoBuffer::Integer(std::string_view bytes) {
    // Without bytes the later shift would be by 64, which is undefined for a 64-bit value.
    if (bytes.empty() || bytes.size() > 8) return 0;
    uint64_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    // Sign-extend from the top byte given.
    const unsigned shift = static_cast<unsigned>(64 - 8 * bytes.size());
    // FF FF gives 65535, shifted up by 48 and back down to -1.
    return static_cast<int64_t>(value << shift) >> shift;
}

std::optional<int64_t> InfoBuffer::IntegerItem(unsigned char code) const {
    const auto item = Find(code);
    if (!item) return std::nullopt;
    return Integer(item->value);
}

}  // namespace qx
