// IIR decimation of several channels of one design side by side, one channel
// a SIMD lane, written once over a lane-operations type `S` (four lanes of
// SSE2, eight of AVX2). Each lane performs the one-channel cascade's
// single-precision products, sums and differences in the same order (no
// fused operations; the lane types are those of resampling/SimdLanes.h), so every channel's output and state are bit for bit
// those of decimating it alone.
//
// Each translation unit that includes this file defines its `S` in an
// unnamed namespace, so the instantiations stay local to that unit (one unit
// is compiled for AVX2 and must not lend its code to the other); for the
// same reason this file includes nothing with inline functions of its own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Korvane::dsp::decimatelanes {

constexpr std::size_t kMaxSections = 16;
constexpr int kMaxLanes = 8;

// One pass's lanes: the design's coefficients, every channel's gain and
// section states side by side, and the channels' blocks. Lanes from `used`
// on are spare: lane 0's input from a zero state, their results dropped.
struct Lanes {
    alignas(32) float s1[kMaxSections][kMaxLanes];
    alignas(32) float s2[kMaxSections][kMaxLanes];
    alignas(32) float gain[kMaxLanes];
    float b[kMaxSections];
    float a1[kMaxSections];
    float a2[kMaxSections];
    std::size_t sections;
    std::uint32_t factor;
    const float* in[kMaxLanes];
    float* out[kMaxLanes];
    std::uint32_t used;
};

// Run on eight AVX2 lanes; only called where dsp::HaveAvx2().
void RunAvx2(Lanes& p, std::uint32_t n) noexcept;

// One channel's cascade of eight sections with the sections side by side in
// eight AVX2 lanes: lane k is section k working on the sample k steps behind
// section 0 (a lane takes its input from the lane below one step later), so
// each section performs the one-channel arithmetic of the samples in order.
// sections: b, a1, a2 of each section in turn; states: s1, s2 of each
// section in turn, updated. n low-rate samples into `out` from n x factor
// high-rate ones at `in`. Only where dsp::HaveAvx2().
constexpr std::size_t kPipelinedSections = 8;
void RunPipelinedAvx2(const float* sections, float gain, std::uint32_t factor, float* states, const float* in,
                      float* out, std::uint32_t n) noexcept;
// Two channels of one design so, stepped together in one loop: the output
// and states of each are those RunPipelinedAvx2 gives it alone.
struct PipelinedChannel {
    float gain;
    float* states;
    const float* in;
    float* out;
};
void RunPipelinedPairAvx2(const float* sections, std::uint32_t factor,
                          const PipelinedChannel& first, const PipelinedChannel& second, std::uint32_t n) noexcept;

// The cascade of `Run` with N sections known at compile time (its states
// then stay in registers), or with p.sections of them where N is 0. The
// high-rate samples go in groups of `factor`; the output is taken after the
// first sample of each group.
template <class S, std::size_t N>
void RunSections(Lanes& p, std::uint32_t n) noexcept
{
    using V = typename S::V;
    constexpr int W = S::kWidth;
    constexpr std::size_t kArray = N != 0 ? N : kMaxSections;
    const std::size_t count = N != 0 ? N : p.sections;
    V vs1[kArray], vs2[kArray], b[kArray], a1[kArray], a2[kArray];
    for (std::size_t k = 0; k < count; ++k) {
        vs1[k] = S::Load(p.s1[k]);
        vs2[k] = S::Load(p.s2[k]);
        b[k] = S::Set1(p.b[k]);
        a1[k] = S::Set1(p.a1[k]);
        a2[k] = S::Set1(p.a2[k]);
    }
    const V gain = S::Load(p.gain);
    const std::uint32_t L = p.factor;
    auto section = [&](std::size_t k, V v) noexcept {
        const V o = S::Add(v, vs1[k]);
        vs1[k] = S::Add(S::Sub(S::Mul(b[k], v), S::Mul(a1[k], o)), vs2[k]);
        vs2[k] = S::Sub(v, S::Mul(a2[k], o));
        return o;
    };
    auto step = [&](std::size_t m) noexcept {
        V v = S::Mul(S::Gather(p.in, m), gain);
        if constexpr (N != 0) {
#pragma GCC unroll 16
            for (std::size_t k = 0; k < N; ++k)
                v = section(k, v);
        } else {
            for (std::size_t k = 0; k < count; ++k)
                v = section(k, v);
        }
        return v;
    };
    alignas(32) float out[W];
    std::size_t m = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        S::Store(out, step(m++));
        for (std::uint32_t l = 0; l < p.used; ++l)
            p.out[l][i] = out[l];
        for (std::uint32_t j = 1; j < L; ++j)
            step(m++);
    }
    for (std::size_t k = 0; k < count; ++k) {
        S::Store(p.s1[k], vs1[k]);
        S::Store(p.s2[k], vs2[k]);
    }
}

// n low-rate samples of every lane (S::kWidth of them) from n x factor
// high-rate ones; the states are left in `p`. The eight-section cascade
// (the factor-2 design) has its own unrolled loop.
template <class S>
void Run(Lanes& p, std::uint32_t n) noexcept
{
    if (p.sections == 8)
        RunSections<S, 8>(p, n);
    else
        RunSections<S, 0>(p, n);
}

}  // namespace Korvane::dsp::decimatelanes
