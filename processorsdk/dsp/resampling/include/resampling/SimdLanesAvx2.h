// Eight float lanes of AVX2 with the operations of Sse2Lanes (SimdLanes.h).
// Only for translation units compiled for AVX2 (and without FMA, so lanes
// round as scalar code does) and run where the processor has AVX2.
// Comparisons are the ordered, non-signalling forms: the SSE2 predicates'
// results.
#pragma once

#include <cstddef>
#include <cstdint>

#include <immintrin.h>

namespace Korvane::dsp {
namespace {

struct Avx2Lanes {
    using V = __m256;
    using I = __m256i;
    static constexpr int kWidth = 8;
    static constexpr int kAll = 0xFF;  // Mask of a mask with every lane set
    static V Set1(float v) noexcept { return _mm256_set1_ps(v); }
    static V Zero() noexcept { return _mm256_setzero_ps(); }
    static V Load(const float* p) noexcept { return _mm256_load_ps(p); }
    static void Store(float* p, V v) noexcept { _mm256_store_ps(p, v); }
    static V LoadU(const float* p) noexcept { return _mm256_loadu_ps(p); }
    static void StoreU(float* p, V v) noexcept { _mm256_storeu_ps(p, v); }
    // Lane l = rows[l][i] (built in registers: no store and reload).
    static V Gather(const float* const* rows, std::size_t i) noexcept
    {
        return _mm256_set_ps(rows[7][i], rows[6][i], rows[5][i], rows[4][i], rows[3][i], rows[2][i], rows[1][i],
                             rows[0][i]);
    }
    static V Add(V a, V b) noexcept { return _mm256_add_ps(a, b); }
    static V Sub(V a, V b) noexcept { return _mm256_sub_ps(a, b); }
    static V Mul(V a, V b) noexcept { return _mm256_mul_ps(a, b); }
    static V Div(V a, V b) noexcept { return _mm256_div_ps(a, b); }
    static V Min(V a, V b) noexcept { return _mm256_min_ps(a, b); }
    static V Max(V a, V b) noexcept { return _mm256_max_ps(a, b); }
    static V And(V a, V b) noexcept { return _mm256_and_ps(a, b); }
    static V Or(V a, V b) noexcept { return _mm256_or_ps(a, b); }
    static V Xor(V a, V b) noexcept { return _mm256_xor_ps(a, b); }
    static V AndNot(V a, V b) noexcept { return _mm256_andnot_ps(a, b); }  // ~a & b
    static V CmpLe(V a, V b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static V CmpLt(V a, V b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static V CmpGe(V a, V b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static V CmpGt(V a, V b) noexcept { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static int Mask(V m) noexcept { return _mm256_movemask_ps(m); }
    static V CastI(I a) noexcept { return _mm256_castsi256_ps(a); }
    static I CastF(V a) noexcept { return _mm256_castps_si256(a); }
    static V ToFloat(I a) noexcept { return _mm256_cvtepi32_ps(a); }
    static I Truncate(V a) noexcept { return _mm256_cvttps_epi32(a); }
    static I ISet1(int v) noexcept { return _mm256_set1_epi32(v); }
    static I ILoad(const std::uint32_t* p) noexcept { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static void IStore(std::uint32_t* p, I v) noexcept { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }
    static I IAdd(I a, I b) noexcept { return _mm256_add_epi32(a, b); }
    static I ISub(I a, I b) noexcept { return _mm256_sub_epi32(a, b); }
    static I IAnd(I a, I b) noexcept { return _mm256_and_si256(a, b); }
    static I IOr(I a, I b) noexcept { return _mm256_or_si256(a, b); }
    static I IXor(I a, I b) noexcept { return _mm256_xor_si256(a, b); }
    static I IAndNot(I a, I b) noexcept { return _mm256_andnot_si256(a, b); }
    template <int N>
    static I IShl(I a) noexcept { return _mm256_slli_epi32(a, N); }
    template <int N>
    static I IShr(I a) noexcept { return _mm256_srli_epi32(a, N); }
};

}  // namespace
}  // namespace Korvane::dsp
