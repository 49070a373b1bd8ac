#pragma once
// Counts heap allocations for the allocation checks of benchmarks and the
// bounded-memory tests: a program that links the
// `testsupport_allocation_counter` object library replaces the global
// operator new with one that counts the allocations (and their bytes) of the
// threads whose counting is on.
namespace Korvane::TestSupport {

// Allocations counted so far, over all threads.
long CountedAllocations();
// Switches counting on or off for the calling thread.
void CountAllocationsOnThisThread(bool on);
// Bytes asked for by the counting threads so far.
long long CountedBytes();
// Above this many counted bytes (0: no limit), a counting thread's
// allocation throws std::bad_alloc: a reader that would allocate without
// bound fails fast instead of exhausting the machine.
void SetCountedBytesBudget(long long bytes);

}  // namespace Korvane::TestSupport
