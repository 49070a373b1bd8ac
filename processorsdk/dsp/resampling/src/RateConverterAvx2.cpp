// Eight channels of IIR decimation side by side in AVX2 lanes. This unit
// alone is compiled for AVX2 (without fused multiply-add, so every lane keeps
// the one-channel roundings); it runs only where the processor has AVX2.
#include "DecimateLanes.h"
#include "resampling/SimdLanesAvx2.h"

#include <immintrin.h>

#include <cstddef>
#include <type_traits>

namespace Korvane::dsp {

void decimatelanes::RunAvx2(Lanes& p, std::uint32_t n) noexcept
{
    Run<Avx2Lanes>(p, n);
}

namespace {

// One pipelined cascade: its states and the section outputs of the step
// before (lane k feeds lane k + 1).
struct Pipeline {
    __m256 vs1, vs2, o;
};

// Lanes k with 0 <= j - k < total.
inline __m256 ActiveLanes(std::size_t j, std::size_t total) noexcept
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int ji = static_cast<int>(j);
    const __m256i started = _mm256_cmpgt_epi32(_mm256_set1_epi32(ji + 1), lane);
    const __m256i unfinished = _mm256_cmpgt_epi32(lane, _mm256_set1_epi32(ji - static_cast<int>(total)));
    return _mm256_castsi256_ps(_mm256_and_si256(started, unfinished));
}

// Step j of one pipeline: section k on sample j - k, where that sample
// exists; returns the section outputs (the last lane's is the cascade's
// output of sample j - 7).
template <bool Masked>
inline __m256 Step(Pipeline& p, __m256 vb, __m256 va1, __m256 va2, float x, __m256 active) noexcept
{
    const __m256i fromBelow = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    const __m256 v = _mm256_blend_ps(_mm256_permutevar8x32_ps(p.o, fromBelow), _mm256_set1_ps(x), 1);
    const __m256 on = _mm256_add_ps(v, p.vs1);
    const __m256 ns1 = _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(vb, v), _mm256_mul_ps(va1, on)), p.vs2);
    const __m256 ns2 = _mm256_sub_ps(v, _mm256_mul_ps(va2, on));
    if constexpr (Masked) {
        p.vs1 = _mm256_blendv_ps(p.vs1, ns1, active);
        p.vs2 = _mm256_blendv_ps(p.vs2, ns2, active);
    } else {
        p.vs1 = ns1;
        p.vs2 = ns2;
    }
    p.o = on;
    return on;
}

inline float LastLane(__m256 on) noexcept
{
    const __m128 hi = _mm256_extractf128_ps(on, 1);
    return _mm_cvtss_f32(_mm_shuffle_ps(hi, hi, 3));
}

}  // namespace

// The coefficients b, a1, a2 of eight sections stored section by section.
struct Coefficients {
    __m256 b, a1, a2;
};
inline Coefficients LoadCoefficients(const float* sections) noexcept
{
    const __m256i every3 = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
    return {_mm256_i32gather_ps(sections, every3, 4), _mm256_i32gather_ps(sections + 1, every3, 4),
            _mm256_i32gather_ps(sections + 2, every3, 4)};
}

// The s1 and s2 of eight sections stored in pairs, section by section: two
// loads, then the even and the odd values gathered into one vector each.
inline Pipeline LoadStates(const float* states) noexcept
{
    const __m256 lo = _mm256_loadu_ps(states);      // sections 0, 1 | 2, 3
    const __m256 hi = _mm256_loadu_ps(states + 8);  // sections 4, 5 | 6, 7
    // Within each half: 0 1 4 5 | 2 3 6 7; the quarters then go in order.
    const __m256 even = _mm256_shuffle_ps(lo, hi, 0x88);
    const __m256 odd = _mm256_shuffle_ps(lo, hi, 0xDD);
    const auto order = [](__m256 v) { return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8)); };
    return {order(even), order(odd), _mm256_setzero_ps()};
}

inline void StoreStates(float* states, const Pipeline& p) noexcept
{
    const auto order = [](__m256 v) { return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), 0xD8)); };
    const __m256 even = order(p.vs1);  // 0 1 4 5 | 2 3 6 7
    const __m256 odd = order(p.vs2);
    _mm256_storeu_ps(states, _mm256_unpacklo_ps(even, odd));
    _mm256_storeu_ps(states + 8, _mm256_unpackhi_ps(even, odd));
}

// One step of a pipeline taking input x: section k on sample j - k, where
// that sample exists (only the first and last seven steps need the mask).
// Inlined into the runners' loops so that the states stay in registers.
template <bool Masked>
[[gnu::always_inline]] inline __m256 PipelineStep(Pipeline& p, __m256 vb, __m256 va1, __m256 va2, float x,
                                                 std::size_t j, std::size_t total) noexcept
{
    if constexpr (Masked)
        return Step<true>(p, vb, va1, va2, x, ActiveLanes(j, total));
    else
        return Step<false>(p, vb, va1, va2, x, _mm256_setzero_ps());
}

void decimatelanes::RunPipelinedAvx2(const float* sections, float gain, std::uint32_t factor, float* states,
                                     const float* in, float* out, std::uint32_t n) noexcept
{
    static_assert(kPipelinedSections == 8);
    const auto [vb, va1, va2] = LoadCoefficients(sections);
    Pipeline p = LoadStates(states);
    const std::size_t total = static_cast<std::size_t>(n) * factor;
    std::uint32_t untilOutput = 1;
    const auto step = [&]<bool Masked>(std::size_t j, std::bool_constant<Masked>) noexcept __attribute__((always_inline)) {
        const float x = j < total ? in[j] * gain : 0.0f;
        const __m256 on = PipelineStep<Masked>(p, vb, va1, va2, x, j, total);
        // Sample j - 7 leaves the cascade: every factor-th one is an output.
        if (j >= 7 && --untilOutput == 0) {
            *out++ = LastLane(on);
            untilOutput = factor;
        }
    };
    const std::size_t steps = total + 7;
    const std::size_t fullTo = total > 7 ? total : 7;
    std::size_t j = 0;
    for (; j < 7 && j < steps; ++j)
        step(j, std::true_type{});
    for (; j < fullTo; ++j)
        step(j, std::false_type{});
    for (; j < steps; ++j)
        step(j, std::true_type{});
    StoreStates(states, p);
}

// Two channels of one design each in a pipeline of its own, stepped
// together: every step of a pipeline waits for the one before it, so two
// pipelines in one loop keep the processor busy. Each channel's arithmetic
// is that of running it alone.
void decimatelanes::RunPipelinedPairAvx2(const float* sections, std::uint32_t factor, const PipelinedChannel& first,
                                         const PipelinedChannel& second, std::uint32_t n) noexcept
{
    const auto [vb, va1, va2] = LoadCoefficients(sections);
    Pipeline p = LoadStates(first.states);
    Pipeline q = LoadStates(second.states);
    const std::size_t total = static_cast<std::size_t>(n) * factor;
    const float* inP = first.in;
    const float* inQ = second.in;
    const float gainP = first.gain;
    const float gainQ = second.gain;
    float* outP = first.out;
    float* outQ = second.out;
    std::uint32_t untilOutput = 1;
    const auto step = [&]<bool Masked>(std::size_t j, std::bool_constant<Masked>) noexcept __attribute__((always_inline)) {
        const float x = j < total ? inP[j] * gainP : 0.0f;
        const float y = j < total ? inQ[j] * gainQ : 0.0f;
        const __m256 onP = PipelineStep<Masked>(p, vb, va1, va2, x, j, total);
        const __m256 onQ = PipelineStep<Masked>(q, vb, va1, va2, y, j, total);
        if (j >= 7 && --untilOutput == 0) {
            *outP++ = LastLane(onP);
            *outQ++ = LastLane(onQ);
            untilOutput = factor;
        }
    };
    const std::size_t steps = total + 7;
    const std::size_t fullTo = total > 7 ? total : 7;
    std::size_t j = 0;
    for (; j < 7 && j < steps; ++j)
        step(j, std::true_type{});
    for (; j < fullTo; ++j)
        step(j, std::false_type{});
    for (; j < steps; ++j)
        step(j, std::true_type{});
    StoreStates(first.states, p);
    StoreStates(second.states, q);
}

}  // namespace Korvane::dsp
