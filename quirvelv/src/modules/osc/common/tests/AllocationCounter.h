// Counts heap allocations made by the test binary while counting is on.
#pragma once

#include <atomic>
#include <cstddef>

namespace osc_test {

extern std::atomic<bool> gCountAllocations;
extern std::atomic<long> gAllocations;

// Counts allocations between construction and Count().
class AllocationScope {
public:
    AllocationScope() noexcept
    {
        gAllocations = 0;
        gCountAllocations = true;
    }
    ~AllocationScope() { gCountAllocations = false; }
    long Count() const noexcept { return gAllocations.load(); }
};

}  // namespace osc_test
