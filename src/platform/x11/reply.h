#pragma once
// Ownership of what xcb hands back with malloc: replies, errors and events.
#include <cstdlib>
#include <memory>

namespace jsfx::x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace jsfx::x11
