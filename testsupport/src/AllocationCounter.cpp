/*
 * Replaces the program's global operator new and delete, and counts the requests a thread makes
 * while it has counting switched on. The switch is per thread, but the totals and the byte budget
 * are shared by all threads; the totals only grow, so a caller compares readings taken before and
 * after.
 */
#include "testsupport/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};
std::atomic<long long> gBytes{0};
std::atomic<long long> gBudget{0};
}  // namespace

namespace Korvane::TestSupport {

long CountedAllocations()
{
    return gAllocations.load(std::memory_order_relaxed);
}

void CountAllocationsOnThisThread(bool on)
{
    tCounting = on;
}

long long CountedBytes()
{
    return gBytes.load(std::memory_order_relaxed);
}

void SetCountedBytesBudget(long long bytes)
{
    gBudget.store(bytes, std::memory_order_relaxed);
}

}  // namespace Korvane::TestSupport

// The counting replacements pair malloc with free on purpose; GCC cannot
// see that the replaced new and delete belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    if (tCounting) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        // fetch_add returns the sum before this request, so size is added again: 90 counted and 20
        // more give 110, which a budget of 100 refuses. A budget of 0 sets no limit.
        const long long total =
            gBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) + static_cast<long long>(size);
        const long long budget = gBudget.load(std::memory_order_relaxed);
        if (budget > 0 && total > budget)
            throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like a failure here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
