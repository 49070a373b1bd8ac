#pragma once
// Working set (resident memory) of the current process.
//
// Linux decisions: the resident page count (second field of
// /proc/self/statm) times the page size.
#include <cstdint>

namespace Korvane::Platform {

// Bytes; 0 when the figure cannot be read.
uint64_t GetProcessWorkingSetBytes();

} // namespace Korvane::Platform
