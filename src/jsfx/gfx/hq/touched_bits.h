#pragma once
// The accumulator's touched-cell bits: one bit per cell, a row's bits in
// whole 64-bit words, shared by the edge step that sets them and the flush
// that visits and clears them.
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace jsfx::hq_bits {

constexpr int32_t bits_per_word = 64;

// Sets bits first..last (inclusive, both at least 0) of a row's touched words.
inline void set_bits(uint64_t* words, uint32_t first, uint32_t last) {
    constexpr uint32_t bits = bits_per_word;
    const uint32_t wf = first / bits, wl = last / bits;
    const uint64_t from_first = ~uint64_t{0} << (first % bits);
    const uint64_t to_last = ~uint64_t{0} >> (bits - 1 - last % bits);
    if (wf == wl) {
        words[wf] |= from_first & to_last;
        return;
    }
    words[wf] |= from_first;
    for (uint32_t w = wf + 1; w < wl; ++w) words[w] = ~uint64_t{0};
    words[wl] |= to_last;
}

// Sets bits first..first + extra (extra at most max_short_run) through the
// two bytes they lie in: the words are little-endian, so a row's bits are
// one string of bytes. The byte after a row's last bit may be the next
// row's first (its bits are left as they are), and the buffer holds one
// word past its last row.
inline constexpr uint32_t max_short_run = 8;
static_assert(std::endian::native == std::endian::little);
inline void set_short_run(uint64_t* words, uint32_t first, uint32_t extra) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(words) + first / 8;
    uint16_t pair;
    std::memcpy(&pair, bytes, sizeof pair);
    pair = static_cast<uint16_t>(pair | ((2u << extra) - 1) << (first % 8));
    std::memcpy(bytes, &pair, sizeof pair);
}

// Sets bits first..first + extra (extra below 64).
inline void set_few_bits(uint64_t* words, uint32_t first, uint32_t extra) {
    if (extra <= max_short_run) {
        set_short_run(words, first, extra);
        return;
    }
    constexpr uint32_t bits = bits_per_word;
    const uint32_t word = first / bits, shift = first % bits;
    const uint64_t run = (uint64_t{2} << extra) - 1;
    words[word] |= run << shift;
    // The part of the run past the word's last bit.
    if (shift + extra >= bits) words[word + 1] |= run >> (bits - shift);
}

// The first set bit at or after `from` (at least 0) in words 0..last_word,
// else INT32_MAX.
inline int32_t next_bit(const uint64_t* words, int32_t from, int32_t last_word) {
    constexpr uint32_t bits = bits_per_word;
    int32_t w = static_cast<int32_t>(static_cast<uint32_t>(from) / bits);
    if (w > last_word) return INT32_MAX;
    uint64_t m = words[w] & (~uint64_t{0} << (static_cast<uint32_t>(from) % bits));
    while (m == 0) {
        if (++w > last_word) return INT32_MAX;
        m = words[w];
    }
    return w * bits_per_word + std::countr_zero(m);
}

}  // namespace jsfx::hq_bits
