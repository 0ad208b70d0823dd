#pragma once
// A password held in memory: its bytes are overwritten whenever it changes or goes, in every copy, so
// that no freed block or stack slot keeps it after the run.
#include <cstddef>
#include <string>
#include <string_view>

namespace qx {

// Overwrites `count` bytes. The writes go through a volatile pointer: a plain fill of memory about to
// be freed or left is one the compiler may drop.
inline void WipeBytes(void* bytes, std::size_t count) {
    volatile unsigned char* at = static_cast<unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) at[i] = 0;
}

// Overwrites the bytes of `text` and empties it.
inline void WipeText(std::string& text) {
    WipeBytes(text.data(), text.size());
    text.clear();
}

class SecretText {
public:
    SecretText() = default;
    SecretText(const SecretText& other) : text_(other.text_) {}
    // No move: a moved-from short string would keep its bytes in place; a copy wipes its source when
    // that goes.
    SecretText& operator=(const SecretText& other) {
        if (this != &other) Assign(other.text_);
        return *this;
    }
    SecretText& operator=(std::string_view text) {
        Assign(text);
        return *this;
    }
    ~SecretText() { WipeText(text_); }

    // For the one place that hands it on (the database's login parameters); never for a message.
    const std::string& Text() const { return text_; }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }

    void Wipe() { WipeText(text_); }

private:
    void Assign(std::string_view text) {
        WipeText(text_);
        if (text.size() > text_.capacity()) {  // a bigger block; the old one, empty now, goes
            std::string bigger;
            bigger.reserve(text.size());
            text_.swap(bigger);
        }
        text_.append(text);
    }

    std::string text_;
};

}  // namespace qx
