// Eight samples of the basic waves at a time. Each lane does what the plain
// loop does for its sample: the table read with the difference wrapped to 16
// bits, the fraction product shifted arithmetically, the gains' products
// exact in 32 bits (|wave| <= 2^16, |gain| <= 32767, as the
// oscillator's gains are); the sum of two products,
// which may pass 32 bits, is formed exactly in double precision and rounded
// once to float, as the plain loop rounds its 64-bit sum once.
#include <immintrin.h>

#include "oscnative/BasicWavesLanes.h"

namespace Korvane::fw_dsp::basicwaves {
namespace {

struct Wave
{
    const std::int16_t* table;
    __m256i phase;
    __m256i step;   // eight increments
    __m256i wrap;   // entry 511 and entry 0, for the lanes at the last entry
};

[[gnu::always_inline]] inline Wave MakeWave(const std::int16_t* t, std::uint32_t p, std::uint32_t inc) noexcept
{
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    Wave w;
    w.table = t;
    w.phase = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(p)),
                               _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<int>(inc))));
    w.step = _mm256_set1_epi32(static_cast<int>(8u * inc));
    const std::uint32_t last = static_cast<std::uint16_t>(t[511]) | (static_cast<std::uint32_t>(
                                                                         static_cast<std::uint16_t>(t[0]))
                                                                     << 16);
    w.wrap = _mm256_set1_epi32(static_cast<int>(last));
    return w;
}

// ReadWave16 in eight lanes; the phases move on by eight increments.
[[gnu::always_inline]] inline __m256i Read(Wave& w) noexcept
{
    const __m256i i = _mm256_srli_epi32(w.phase, 23);
    const __m256i u = _mm256_and_si256(_mm256_srli_epi32(w.phase, 7), _mm256_set1_epi32(0xFFFF));
    // One 32-bit read holds entries i and i + 1; a lane at entry 511 reads
    // nothing past the table and takes entries 511 and 0 instead.
    const __m256i inside = _mm256_xor_si256(_mm256_cmpeq_epi32(i, _mm256_set1_epi32(511)),
                                            _mm256_set1_epi32(-1));
    const __m256i pair =
        _mm256_mask_i32gather_epi32(w.wrap, reinterpret_cast<const int*>(w.table), i, inside, 2);
    const __m256i a = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
    const __m256i next = _mm256_srai_epi32(pair, 16);
    const __m256i d = _mm256_srai_epi32(_mm256_slli_epi32(_mm256_sub_epi32(next, a), 16), 16);
    w.phase = _mm256_add_epi32(w.phase, w.step);
    return _mm256_add_epi32(a, _mm256_srai_epi32(_mm256_mullo_epi32(d, u), 16));
}

// float(x + y) for two exact 32-bit integers, rounded once.
[[gnu::always_inline]] inline __m256 SumToFloat(__m256i x, __m256i y) noexcept
{
    const __m256d lo = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x)),
                                     _mm256_cvtepi32_pd(_mm256_castsi256_si128(y)));
    const __m256d hi = _mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(x, 1)),
                                     _mm256_cvtepi32_pd(_mm256_extracti128_si256(y, 1)));
    return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
}

std::uint32_t Lane0(__m256i v) noexcept
{
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v)));
}

}  // namespace

void RenderLanes(Reads& r, float* out, std::uint32_t n) noexcept
{
    const __m256 q30 = _mm256_set1_ps(kQ30);
    const __m256i g0 = _mm256_set1_epi32(r.g0);
    const __m256i g1 = _mm256_set1_epi32(r.g1);
    const __m256i gs = _mm256_set1_epi32(r.gs);
    Wave w0 = MakeWave(r.main, r.p0, r.i0);
    if (r.g1 == 0 && r.gs == 0) {
        for (std::uint32_t k = 0; k < n; k += 8) {
            const __m256i m = _mm256_mullo_epi32(Read(w0), g0);
            _mm256_storeu_ps(out + k, _mm256_mul_ps(_mm256_cvtepi32_ps(m), q30));
        }
        r.p1 += n * r.i1;
        r.ps += n * r.is;
    } else {
        Wave w1 = MakeWave(r.main, r.p1, r.i1);
        if (r.gs == 0) {
            for (std::uint32_t k = 0; k < n; k += 8) {
                const __m256i m0 = _mm256_mullo_epi32(Read(w0), g0);
                const __m256i m1 = _mm256_mullo_epi32(Read(w1), g1);
                _mm256_storeu_ps(out + k, _mm256_mul_ps(SumToFloat(m0, m1), q30));
            }
            r.ps += n * r.is;
        } else {
            Wave ws = MakeWave(r.sub, r.ps, r.is);
            for (std::uint32_t k = 0; k < n; k += 8) {
                const __m256i m0 = _mm256_mullo_epi32(Read(w0), g0);
                const __m256i m1 = _mm256_mullo_epi32(Read(w1), g1);
                const __m256i s = _mm256_mullo_epi32(Read(ws), gs);
                const __m256 main = _mm256_mul_ps(SumToFloat(m0, m1), q30);
                const __m256 sub = _mm256_mul_ps(_mm256_cvtepi32_ps(s), q30);
                _mm256_storeu_ps(out + k, _mm256_add_ps(main, sub));
            }
            r.ps = Lane0(ws.phase);
        }
        r.p1 = Lane0(w1.phase);
    }
    r.p0 = Lane0(w0.phase);
}

}  // namespace Korvane::fw_dsp::basicwaves
