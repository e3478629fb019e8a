#pragma once
// MT19937 as published, safe to share between threads: every word is atomic
// and the position is checked before use, so concurrent callers may repeat or
// interleave outputs but never read outside the state.
#include <array>
#include <atomic>
#include <cstdint>

namespace jsfx {

class Mt19937 {
public:
    static constexpr uint32_t default_seed = 0x4141f00d;
    static constexpr uint32_t state_size = 624;

    // Unseeded: the first draw seeds with default_seed.
    Mt19937() = default;
    Mt19937(const Mt19937&) = delete;
    Mt19937& operator=(const Mt19937&) = delete;

    void seed(uint32_t value);
    uint32_t next();

    // The one stream every program of the process draws from.
    static Mt19937& shared();

private:
    void twist();

    std::array<std::atomic<uint32_t>, state_size> state_{};
    // Next word to temper; state_size means "twist first", above it "not seeded".
    std::atomic<uint32_t> position_{state_size + 1};
};

}  // namespace jsfx
