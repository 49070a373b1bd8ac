// Element-wise operations on blocks of floats, four samples at a time. Each
// sample gets the single-precision operations of the plain loop, in the
// same order and unfused, so the results are bit for bit those of
//   for (k) out[k] = a[k] * b[k];   and the like.
// The voice buffers are members reached through pointers, which a compiler
// cannot prove apart and so leaves such loops one sample at a time.
// Blocks may be unaligned; n is any count (the rest after the last four is
// done one at a time). `out` may be one of the inputs.
#pragma once

#include <algorithm>
#include <cstddef>

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Korvane::quirvel_main::blockops {

// out[k] = a[k] * b[k]
inline void Multiply(float* out, const float* a, const float* b, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k, _mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
#endif
    for (std::size_t rest = n - k; rest > 0; --rest) {
        const std::size_t i = n - rest;
        out[i] = a[i] * b[i];
    }
}

// out[k] = a[k] * g
inline void Scale(float* out, const float* a, float g, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128 vg = _mm_set1_ps(g);
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k, _mm_mul_ps(_mm_loadu_ps(a + k), vg));
#endif
    for (std::size_t rest = n - k; rest > 0; --rest) {
        const std::size_t i = n - rest;
        out[i] = a[i] * g;
    }
}

// out[k] = (a[k] * b[k]) * g
inline void MultiplyScale(float* out, const float* a, const float* b, float g, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128 vg = _mm_set1_ps(g);
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k, _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)), vg));
#endif
    for (std::size_t rest = n - k; rest > 0; --rest) {
        const std::size_t i = n - rest;
        out[i] = a[i] * b[i] * g;
    }
}

// out[k] = a[k] + b[k]
inline void Add(float* out, const float* a, const float* b, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k, _mm_add_ps(_mm_loadu_ps(a + k), _mm_loadu_ps(b + k)));
#endif
    for (std::size_t rest = n - k; rest > 0; --rest) {
        const std::size_t i = n - rest;
        out[i] = a[i] + b[i];
    }
}

// x[k] = std::min(std::max(x[k], lower), upper), a NaN kept as it is.
inline void Clamp(float* x, float lower, float upper, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    // max(lower, v) gives v unless lower > v, min(upper, m) gives m unless
    // upper < m: the choices of std::max(v, lower) and std::min(m, upper).
    const __m128 lo = _mm_set1_ps(lower);
    const __m128 hi = _mm_set1_ps(upper);
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(x + k, _mm_min_ps(hi, _mm_max_ps(lo, _mm_loadu_ps(x + k))));
#endif
    for (std::size_t rest = n - k; rest > 0; --rest) {
        const std::size_t i = n - rest;
        x[i] = std::min(std::max(x[i], lower), upper);
    }
}

// out[k] = v
inline void Fill(float* out, float v, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128 vv = _mm_set1_ps(v);
    for (; k + 4 <= n; k += 4)
        _mm_storeu_ps(out + k, vv);
#endif
    for (std::size_t rest = n - k; rest > 0; --rest) {
        const std::size_t i = n - rest;
        out[i] = v;
    }
}

// out[k] = start + step * float(k + 1)
inline void Ramp(float* out, float start, float step, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128 vs = _mm_set1_ps(start);
    const __m128 vd = _mm_set1_ps(step);
    __m128 index = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
    const __m128 four = _mm_set1_ps(4.0f);
    for (; k + 4 <= n; k += 4) {
        _mm_storeu_ps(out + k, _mm_add_ps(vs, _mm_mul_ps(vd, index)));
        index = _mm_add_ps(index, four);  // whole numbers below 2^24: exact
    }
#endif
    for (std::size_t rest = n - k; rest > 0; --rest) {
        const std::size_t i = n - rest;
        out[i] = start + step * static_cast<float>(i + 1);
    }
}

// dst[k] = src[k] for n 16-bit words (the blocks do not overlap). The
// engine's model blocks are a few kilobytes: vector moves copy them several
// times faster than the string instructions a compiler puts inline for a
// copy of a fixed size.
inline void CopyWords(std::int16_t* dst, const std::int16_t* src, std::size_t n) noexcept
{
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k + 8), b);
    }
#endif
    if (k < n)
        std::memcpy(dst + k, src + k, (n - k) * sizeof(std::int16_t));
}

// dst[k] = src[k] for n 16-bit words, leaving dst unwritten when it holds
// src already; true when it held all of it (nothing was written). The C
// library's comparison runs on the widest vectors the processor has.
inline bool CopyWordsUnlessSame(std::int16_t* dst, const std::int16_t* src, std::size_t n) noexcept
{
    if (std::memcmp(dst, src, n * sizeof(std::int16_t)) == 0)
        return true;
    CopyWords(dst, src, n);
    return false;
}

}  // namespace Korvane::quirvel_main::blockops
