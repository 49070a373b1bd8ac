// While alive, treats subnormal floats as zero (flush-to-zero and
// denormals-are-zero) on this thread, and restores the previous mode on
// exit. Recirculating effects (reverb tank, echo feedback, filter states)
// decay through subnormal values after the input stops; computing with them
// is many times slower than with normal floats.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace Korvane::fw_dsp {

class ScopedFlushDenormals {
public:
#if defined(__SSE__) || defined(__x86_64__)
    ScopedFlushDenormals() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr(saved_); }

private:
    unsigned int saved_;
#else
    ScopedFlushDenormals() noexcept = default;
#endif
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;
};

}  // namespace Korvane::fw_dsp
