/*
 * Replaces the global new and delete with versions over malloc and free that raise one shared
 * counter while the flag is on.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace osc_test {
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
}  // namespace osc_test

void* operator new(std::size_t n)
{
    if (osc_test::gCountAllocations)
        ++osc_test::gAllocations;
    // malloc(0) may return null, which would be thrown here as a failure.
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    if (p != nullptr && osc_test::gCountAllocations)
        ++osc_test::gAllocations;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
// The array and nothrow forms: quirvelv/tests/support/AllocationForms.cpp.

