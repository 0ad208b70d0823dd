#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace qx {

// An answer of the engine's information calls (database, statement): a list of items, each a code
// byte, a two-byte length and that many bytes, ended by the end item; all integers little-endian.
class InfoBuffer {
public:
    InfoBuffer(const char* data, std::size_t size) : data_(data, size) {}

    struct Item {
        unsigned char code;
        std::string_view value;
    };
    // The first item with `code`; nothing when absent or cut off.
    std::optional<Item> Find(unsigned char code) const;
    // Calls `each` for every whole item in order.
    template <typename Each>
    void ForEach(Each each) const {
        for (std::size_t p = 0; auto item = At(p);) {
            each(*item);
            p += 3 + item->value.size();
        }
    }
    // The answer did not fit: ask again with more room.
    bool Truncated() const;

    // A little-endian integer of 1 to 8 bytes.
    static int64_t Integer(std::string_view bytes);

    // An item's value taken as an integer of its whole length; nothing when absent.
    std::optional<int64_t> IntegerItem(unsigned char code) const;

private:
    std::optional<Item> At(std::size_t position) const;
    std::string_view data_;
};

}  // namespace qx
