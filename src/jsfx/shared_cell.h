#pragma once
// Cells of a program that the audio thread and the main or UI thread both
// touch without a lock (sliders, the rings @sample fills for the editor, flags).
// Each access is one relaxed atomic load or store: on x86-64 the same plain
// move as before, so the audio path pays nothing, but the sharing is defined
// behaviour and ThreadSanitizer sees it as such. Nothing orders one cell
// against another; readers tolerate a value from the previous block.
#include <atomic>

namespace jsfx {

inline double load_shared(const double& cell) {
    return std::atomic_ref<double>(const_cast<double&>(cell)).load(std::memory_order_relaxed);
}

inline void store_shared(double& cell, double value) {
    std::atomic_ref<double>(cell).store(value, std::memory_order_relaxed);
}

}  // namespace jsfx
