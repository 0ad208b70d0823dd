#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qx::sample {

// The sample's only source of chance. std::mt19937 gives the same sequence everywhere; the
// standard distributions do not, so ranges are drawn here by hand.
class SampleRandom {
public:
    explicit SampleRandom(uint32_t seed) : engine_(seed) {}

    // A whole number in [lo, hi].
    int Range(int lo, int hi) {
        const uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
        return lo + static_cast<int>(engine_() % span);
    }
    // True in about `percent` cases out of 100.
    bool Chance(int percent) { return Range(0, 99) < percent; }

    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(Range(0, static_cast<int>(items.size()) - 1))];
    }

private:
    std::mt19937 engine_;
};

}  // namespace qx::sample
