#pragma once
// Counts heap allocations made by the current thread while a scope is open,
// to prove that real-time paths allocate nothing.
#include <cstddef>

namespace jsfx::test {

class AllocationScope {
public:
    AllocationScope();
    ~AllocationScope();
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;
    // Allocations on this thread since the scope opened.
    size_t count() const;
};

}  // namespace jsfx::test
