/*
 * Draws 32-bit numbers from one MT19937 state whose words and position are relaxed atomics. seed
 * fills the state and marks it for a twist, and next twists when the position reaches the end,
 * then tempers one word. shared gives the single generator for the whole process.
 */
#include "jsfx/random.h"

namespace jsfx {
namespace {

constexpr uint32_t shift_size = 397;
constexpr uint32_t matrix_a = 0x9908b0dfu;
constexpr uint32_t upper_mask = 0x80000000u;
constexpr uint32_t lower_mask = 0x7fffffffu;

}  // namespace

Mt19937& Mt19937::shared() {
    // A function-local static, so the first use from any thread constructs it exactly once.
    static Mt19937 generator;
    return generator;
}

void Mt19937::seed(uint32_t value) {
    uint32_t previous = value;
    state_[0].store(previous, std::memory_order_relaxed);
    for (uint32_t i = 1; i < state_size; ++i) {
        previous = 1812433253u * (previous ^ (previous >> 30)) + i;
        state_[i].store(previous, std::memory_order_relaxed);
    }
    // A position of state_size makes the next draw twist before it tempers.
    position_.store(state_size, std::memory_order_relaxed);
}

void Mt19937::twist() {
    // Works in place: the wrapped indices read words that this pass has already replaced, as the
    // recurrence requires.
    for (uint32_t i = 0; i < state_size; ++i) {
        const uint32_t y = (state_[i].load(std::memory_order_relaxed) & upper_mask) |
                           (state_[(i + 1) % state_size].load(std::memory_order_relaxed) & lower_mask);
        const uint32_t mixed = state_[(i + shift_size) % state_size].load(std::memory_order_relaxed) ^ (y >> 1) ^
                               ((y & 1u) ? matrix_a : 0u);
        state_[i].store(mixed, std::memory_order_relaxed);
    }
}

uint32_t Mt19937::next() {
    // A private copy of the position, checked before it indexes the state:
    // another thread may move the shared one at any moment.
    uint32_t i = position_.load(std::memory_order_relaxed);
    if (i >= state_size) {
        // The position is above state_size only before any seed, so the first draw seeds with
        // default_seed.
        if (i > state_size) seed(default_seed);
        twist();
        i = 0;
    }
    position_.store(i + 1, std::memory_order_relaxed);
    uint32_t y = state_[i].load(std::memory_order_relaxed);
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

}  // namespace jsfx
