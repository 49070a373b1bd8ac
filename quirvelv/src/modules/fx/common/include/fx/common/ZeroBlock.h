#pragma once
// Whether every value of a block compares equal to zero (+0 or -0; a NaN
// does not), four values at a time where the processor has SSE2.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Korvane::quirvel_fx {

inline bool AllEqualZero(const float* x, int n) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; k + 4 <= n; k += 4)
        all = _mm_and_ps(all, _mm_cmpeq_ps(_mm_loadu_ps(x + k), zero));
    if (_mm_movemask_ps(all) != 0xF)
        return false;
#endif
    for (; k < n; ++k)
        if (!(x[k] == 0.0f))
            return false;
    return true;
}

}  // namespace Korvane::quirvel_fx
