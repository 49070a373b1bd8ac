#pragma once
// Counts heap allocations for the allocation checks of benchmarks: a program
// that links the `testsupport_allocation_counter` object library replaces
// the global operator new with one that counts the allocations of the
// threads whose counting is on.
namespace Korvane::TestSupport {

// Allocations counted so far, over all threads.
long CountedAllocations();
// Switches counting on or off for the calling thread.
void CountAllocationsOnThisThread(bool on);

}  // namespace Korvane::TestSupport
