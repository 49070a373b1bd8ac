#pragma once
// Comparison of a stored table entry with the value a reference computation
// truncates toward zero. The stored tables were generated once; a reference
// computed with a different math library may differ in the last bit of a
// double, which can only move the truncated integer by one when the value
// lies within a hair of an integer. Anything else is a real mismatch.

#include <cmath>
#include <cstdint>

namespace dsptables_test {

inline bool MatchesTruncation(int64_t stored, double exact) {
  const double t = std::trunc(exact);
  if (static_cast<double>(stored) == t)
    return true;
  const double nearest = std::nearbyint(exact);
  return std::fabs(exact - nearest) < 1e-6 && std::fabs(static_cast<double>(stored) - t) == 1.0;
}

} // namespace dsptables_test
