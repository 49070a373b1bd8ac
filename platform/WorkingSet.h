#pragma once
// Working set (resident memory) of the current process.
//
// Linux decisions: the resident page count (second field of
// /proc/self/statm) times the page size.
#include <cstdint>

namespace Korvane::Platform {

// Bytes; 0 when the figure cannot be read.
uint64_t GetProcessWorkingSetBytes();

// The process's current and peak resident size in bytes ("VmRSS" and "VmHWM"
// of /proc/self/status). False, with both left at 0, when either cannot be
// read.
bool GetProcessMemoryCounters(uint64_t& currentBytes, uint64_t& peakBytes);

} // namespace Korvane::Platform
