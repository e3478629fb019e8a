/*
 * Replaces the global operator new and delete in every form so that each allocation on a thread is
 * counted while an AllocationScope is open on that thread. The counter and flag are thread_local,
 * so other threads never change a scope's count. Memory comes from malloc or aligned_alloc, and
 * every delete form releases it with free.
 */
#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local size_t allocations = 0;

void* counted_alloc(std::size_t size) {
    if (counting) ++allocations;
    // A request of zero bytes asks malloc for 1, so a null result always means failure and becomes
    // bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* counted_aligned_alloc(std::size_t size, std::align_val_t align) {
    if (counting) ++allocations;
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc needs a size that is a multiple of the alignment. A request of 10 bytes at 16
    // rounds to (10 + 15) / 16 * 16 = 16, and a request of 0 becomes 16 as well.
    const std::size_t rounded = ((size ? size : 1) + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The nothrow forms count the same way and turn bad_alloc into nullptr.
    try { return counted_alloc(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return counted_alloc(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return counted_aligned_alloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace jsfx::test {

// Opening a scope clears the count. Closing any scope stops counting on the thread, but count()
// still reads the total afterwards.
AllocationScope::AllocationScope() {
    allocations = 0;
    counting = true;
}

AllocationScope::~AllocationScope() { counting = false; }

size_t AllocationScope::count() const { return allocations; }

}  // namespace jsfx::test
