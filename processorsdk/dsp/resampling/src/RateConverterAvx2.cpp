// Eight channels of IIR decimation side by side in AVX2 lanes. This unit
// alone is compiled for AVX2 (without fused multiply-add, so every lane keeps
// the one-channel roundings); it runs only where the processor has AVX2.
#include "DecimateLanes.h"
#include "resampling/SimdLanesAvx2.h"

#include <immintrin.h>

namespace Korvane::dsp {

void decimatelanes::RunAvx2(Lanes& p, std::uint32_t n) noexcept
{
    Run<Avx2Lanes>(p, n);
}

void decimatelanes::RunPipelinedAvx2(const float* b, const float* a1, const float* a2, float gain,
                                     std::uint32_t factor, float* s1, float* s2, const float* in, float* out,
                                     std::uint32_t n) noexcept
{
    static_assert(kPipelinedSections == 8);
    const __m256 vb = _mm256_loadu_ps(b);
    const __m256 va1 = _mm256_loadu_ps(a1);
    const __m256 va2 = _mm256_loadu_ps(a2);
    __m256 vs1 = _mm256_loadu_ps(s1);
    __m256 vs2 = _mm256_loadu_ps(s2);
    // The section outputs of the step before; lane k feeds lane k + 1.
    __m256 o = _mm256_setzero_ps();
    const __m256i fromBelow = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const std::size_t total = static_cast<std::size_t>(n) * factor;
    // Step j: section k on sample j - k, where that sample exists. The last
    // section's output of sample t = j - 7 is the cascade's.
    auto step = [&](std::size_t j, bool masked) noexcept {
        const float x = j < total ? in[j] * gain : 0.0f;
        const __m256 v = _mm256_blend_ps(_mm256_permutevar8x32_ps(o, fromBelow), _mm256_set1_ps(x), 1);
        const __m256 on = _mm256_add_ps(v, vs1);
        const __m256 ns1 = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(vb, v), _mm256_mul_ps(va1, on)), vs2);
        const __m256 ns2 = _mm256_sub_ps(v, _mm256_mul_ps(va2, on));
        if (masked) {
            // Lanes k with 0 <= j - k < total.
            const int ji = static_cast<int>(j);
            const __m256i started = _mm256_cmpgt_epi32(_mm256_set1_epi32(ji + 1), lane);
            const __m256i unfinished = _mm256_cmpgt_epi32(lane, _mm256_set1_epi32(ji - static_cast<int>(total)));
            const __m256 active = _mm256_castsi256_ps(_mm256_and_si256(started, unfinished));
            vs1 = _mm256_blendv_ps(vs1, ns1, active);
            vs2 = _mm256_blendv_ps(vs2, ns2, active);
        } else {
            vs1 = ns1;
            vs2 = ns2;
        }
        o = on;
        if (j >= 7) {
            const std::size_t t = j - 7;
            if (t % factor == 0)
                out[t / factor] = _mm_cvtss_f32(_mm_shuffle_ps(_mm256_extractf128_ps(on, 1), _mm256_extractf128_ps(on, 1), 3));
        }
    };
    const std::size_t steps = total + 7;
    const std::size_t fullFrom = 7, fullTo = total > 7 ? total : 7;
    std::size_t j = 0;
    for (; j < fullFrom && j < steps; ++j)
        step(j, true);
    for (; j < fullTo; ++j)
        step(j, false);
    for (; j < steps; ++j)
        step(j, true);
    _mm256_storeu_ps(s1, vs1);
    _mm256_storeu_ps(s2, vs2);
}

}  // namespace Korvane::dsp
