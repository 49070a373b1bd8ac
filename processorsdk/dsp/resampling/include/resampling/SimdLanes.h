// Four float lanes of SSE2 as a lane-operations type for loops written once
// over their lane width (see SimdLanesAvx2.h for eight lanes): loads and
// stores of aligned arrays, arithmetic, comparisons as lane masks, and the
// 32-bit integer operations that bit-level work on floats needs.
//
// The type lives in an unnamed namespace: every translation unit gets its
// own, so a loop instantiated with it stays local to that unit. Units built
// for AVX2 include SimdLanesAvx2.h instead; none may lend code to another.
#pragma once

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

namespace Korvane::dsp {

// True where the processor (and the system) runs AVX2 instructions: where
// code built with SimdLanesAvx2.h may run.
bool HaveAvx2() noexcept;

namespace {

struct Sse2Lanes {
    using V = __m128;
    using I = __m128i;
    static constexpr int kWidth = 4;
    static constexpr int kAll = 0xF;  // Mask of a mask with every lane set
    static V Set1(float v) noexcept { return _mm_set1_ps(v); }
    static V Zero() noexcept { return _mm_setzero_ps(); }
    static V Load(const float* p) noexcept { return _mm_load_ps(p); }
    static void Store(float* p, V v) noexcept { _mm_store_ps(p, v); }
    static V LoadU(const float* p) noexcept { return _mm_loadu_ps(p); }
    static void StoreU(float* p, V v) noexcept { _mm_storeu_ps(p, v); }
    // Lane l = rows[l][i] (built in registers: no store and reload).
    static V Gather(const float* const* rows, std::size_t i) noexcept
    {
        return _mm_set_ps(rows[3][i], rows[2][i], rows[1][i], rows[0][i]);
    }
    static V Add(V a, V b) noexcept { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) noexcept { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) noexcept { return _mm_mul_ps(a, b); }
    static V Div(V a, V b) noexcept { return _mm_div_ps(a, b); }
    static V Min(V a, V b) noexcept { return _mm_min_ps(a, b); }
    static V Max(V a, V b) noexcept { return _mm_max_ps(a, b); }
    static V And(V a, V b) noexcept { return _mm_and_ps(a, b); }
    static V Or(V a, V b) noexcept { return _mm_or_ps(a, b); }
    static V Xor(V a, V b) noexcept { return _mm_xor_ps(a, b); }
    static V AndNot(V a, V b) noexcept { return _mm_andnot_ps(a, b); }  // ~a & b
    static V CmpLe(V a, V b) noexcept { return _mm_cmple_ps(a, b); }
    static V CmpLt(V a, V b) noexcept { return _mm_cmplt_ps(a, b); }
    static V CmpGe(V a, V b) noexcept { return _mm_cmpge_ps(a, b); }
    static V CmpGt(V a, V b) noexcept { return _mm_cmpgt_ps(a, b); }
    static int Mask(V m) noexcept { return _mm_movemask_ps(m); }
    static V CastI(I a) noexcept { return _mm_castsi128_ps(a); }
    static I CastF(V a) noexcept { return _mm_castps_si128(a); }
    static V ToFloat(I a) noexcept { return _mm_cvtepi32_ps(a); }
    static I Truncate(V a) noexcept { return _mm_cvttps_epi32(a); }
    static I ISet1(int v) noexcept { return _mm_set1_epi32(v); }
    static I ILoad(const std::uint32_t* p) noexcept { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
    static void IStore(std::uint32_t* p, I v) noexcept { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
    static I IAdd(I a, I b) noexcept { return _mm_add_epi32(a, b); }
    static I ISub(I a, I b) noexcept { return _mm_sub_epi32(a, b); }
    static I IAnd(I a, I b) noexcept { return _mm_and_si128(a, b); }
    static I IOr(I a, I b) noexcept { return _mm_or_si128(a, b); }
    static I IXor(I a, I b) noexcept { return _mm_xor_si128(a, b); }
    static I IAndNot(I a, I b) noexcept { return _mm_andnot_si128(a, b); }
    template <int N>
    static I IShl(I a) noexcept { return _mm_slli_epi32(a, N); }
    template <int N>
    static I IShr(I a) noexcept { return _mm_srli_epi32(a, N); }
};

}  // namespace
}  // namespace Korvane::dsp
