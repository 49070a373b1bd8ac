// The "37" filter's per-sample loop for several filters side by side, one
// filter a SIMD lane, written once over a lane-operations type `S` (four
// lanes of SSE2, eight of AVX2: resampling/SimdLanes.h). Every lane follows QuirvelVCF::RunSamples
// and the curve functions operation for operation: the same single-precision
// additions, products and quotients in the same order (no fused operations:
// the library is built without contraction), the branches of the curves
// taken as per-lane selections of their results.
//
// Each translation unit that includes this file defines its `S` in an
// unnamed namespace, so the instantiations stay local to that unit (one unit
// is compiled for AVX2 and must not lend its code to the other). For the
// same reason this file includes nothing with inline functions of its own.
#pragma once

#include <cstdint>

#include "filter/VCFBatch.h"

namespace Korvane::Processor::vcflanes {

// RunLanes on eight AVX2 lanes; only called where dsp::HaveAvx2().
void RunLanesAvx2(VCFBatch::Lanes& b, std::uint32_t n) noexcept;

// Circuit constants of the node solve and the resonance path (the values
// QuirvelVCF::RunSamples uses).
inline constexpr float kA = 0.45325777f;
inline constexpr float kB = 0.09348442f;
inline constexpr float kIn = 0.3791509f;
inline constexpr float kRes = 27049.18f;
inline constexpr float kOutputBias = 0.016f;
inline constexpr float kOutputDrive = 0.2099901f;
inline constexpr float kOutputGain = 6.8f;
inline constexpr float kFinalGain = 1.1535f;
inline constexpr float kDiodeScale = 5.695102e-07f;
inline constexpr float kDiodeSlope = 27.962393f;
inline constexpr float kDiodeOffset = -4.413527f;
// QuirvelVCF::kStateLimit: a blown-up solve beyond it is cleared.
inline constexpr float kStateLimit = 1.0e8f;

template <class S>
inline typename S::V Abs(typename S::V a) noexcept
{
    return S::And(a, S::CastI(S::ISet1(0x7FFFFFFF)));
}

template <class S>
inline typename S::V SignOf(typename S::V a) noexcept
{
    return S::And(a, S::CastI(S::ISet1(static_cast<int>(0x80000000u))));
}

// mask ? a : b, lane by lane.
template <class S>
inline typename S::V Select(typename S::V mask, typename S::V a, typename S::V b) noexcept
{
    return S::Or(S::And(mask, a), S::AndNot(mask, b));
}

// vcf::Saturate.
template <class S>
inline typename S::V Saturate(typename S::V x) noexcept
{
    using V = typename S::V;
    const V ax = Abs<S>(x);
    const V le1 = S::CmpLe(ax, S::Set1(1.0f));
    const V le2 = S::CmpLe(ax, S::Set1(2.0f));
    const V y1 = S::Sub(ax, S::Mul(S::Mul(ax, ax), S::Add(S::Mul(S::Set1(0.10321397f), ax), S::Set1(0.13519187f))));
    V y = y1;
    if (S::Mask(le1) != S::kAll) {
        const V y2 = S::Sub(
            S::Mul(S::Add(S::Mul(S::Sub(S::Mul(S::Set1(0.08575832f), ax), S::Set1(0.5605742f)), ax), S::Set1(1.2838478f)),
                   ax),
            S::Set1(0.04743774f));
        V y3 = y2;
        if (S::Mask(le2) != S::kAll)
            y3 = S::Div(S::Sub(ax, S::Set1(1.5091578f)), S::Sub(ax, S::Set1(1.4908422f)));
        y = Select<S>(le1, y1, Select<S>(le2, y2, y3));
    }
    return S::Xor(y, SignOf<S>(x));  // -y where x has its sign bit set
}

// vcf::FastPow2 for lanes at or above -126 (the others are 0).
template <class S>
inline typename S::V FastPow2(typename S::V p) noexcept
{
    using V = typename S::V;
    const V ok = S::CmpGe(p, S::Set1(-126.0f));
    const V q = S::Max(S::Min(p, S::Set1(127.0f)), S::Set1(-126.0f));
    const V t = S::ToFloat(S::Truncate(q));
    const V fl = S::Sub(t, S::And(S::CmpGt(t, q), S::Set1(1.0f)));  // floor
    const V f = S::Sub(q, fl);
    const auto e = S::template IShl<23>(S::IAdd(S::Truncate(fl), S::ISet1(127)));
    const V poly = S::Add(
        S::Mul(S::Add(S::Mul(S::Add(S::Mul(S::Set1(0.07944154f), f), S::Set1(0.22741129f)), f), S::Set1(0.6931472f)), f),
        S::Set1(1.0f));
    return S::And(ok, S::Mul(S::CastI(e), poly));
}

// vcf::FastLog.
template <class S>
inline typename S::V FastLog(typename S::V w) noexcept
{
    using V = typename S::V;
    const auto bits = S::IAnd(S::CastF(w), S::ISet1(0x7FFFFFFF));
    const V eta = S::ToFloat(S::ISub(S::template IShr<23>(bits), S::ISet1(127)));
    const V mu = S::Sub(S::CastI(S::IOr(S::IAnd(bits, S::ISet1(0x007FFFFF)), S::ISet1(0x3F800000))), S::Set1(1.0f));
    return S::Add(
        S::Mul(S::Add(S::Mul(S::Sub(S::Mul(S::Set1(0.11370564f), mu), S::Set1(0.42055845f)), mu), S::Set1(1.0f)), mu),
        S::Mul(eta, S::Set1(0.6931472f)));
}

// vcf::WrightOmega. The four cubic pieces share one form,
// ((a + b x) x + c) x + d: a - b'x is a + (-b')x and ... - d' is ... + (-d')
// exactly, and the sums are the same sums in another order of operands.
template <class S>
inline typename S::V WrightOmega(typename S::V x) noexcept
{
    using V = typename S::V;
    const V m30 = S::CmpGt(x, S::Set1(-30.0f));
    const V m350 = S::CmpGt(x, S::Set1(350.0f));
    const V m32 = S::CmpGt(x, S::Set1(32.0f));
    const V m6 = S::CmpGt(x, S::Set1(6.0f));
    const V mq = S::CmpGt(x, S::Set1(-0.25f));
    const V m3 = S::CmpGt(x, S::Set1(-3.0f));
    const V m475 = S::CmpGt(x, S::Set1(-4.75f));
    const V m65 = S::CmpGt(x, S::Set1(-6.5f));

    V w0 = S::Zero();
    if (S::Mask(m3) != 0) {
        auto pick = [&](float r32, float r6, float rq, float r3) {
            return Select<S>(m32, S::Set1(r32), Select<S>(m6, S::Set1(r6), Select<S>(mq, S::Set1(rq), S::Set1(r3))));
        };
        const V a = pick(0.00016743991f, 0.009024379f, 0.07079238f, 0.0861209f);
        const V b = pick(-2.0760349e-07f, -0.000108323766f, -0.0036335797f, 0.0072383923f);
        const V c = pick(0.9561891f, 0.7214779f, 0.36098954f, 0.3666153f);
        const V d = pick(-2.1176875f, -0.13368292f, 0.56705457f, 0.56767285f);
        w0 = S::Add(S::Mul(S::Add(S::Mul(S::Add(S::Mul(b, x), a), x), c), x), d);
        if (S::Mask(m350) != 0)
            w0 = Select<S>(m350, S::Sub(x, S::Div(S::Set1(2044.3862f), x)), w0);
    }
    const V rational = S::AndNot(m3, m65);
    if (S::Mask(rational) != 0) {
        const V p = Select<S>(m475, S::Set1(0.007850807f), S::Set1(0.0004937137f));
        const V q = Select<S>(m475, S::Set1(0.055142358f), S::Set1(0.0043322616f));
        const V s = Select<S>(m475, S::Set1(0.1937962f), S::Set1(0.07029207f));
        const V t = Select<S>(m475, S::Set1(0.69293773f), S::Set1(0.49564344f));
        const V r = S::Div(S::Add(S::Mul(p, x), q), S::Add(S::Mul(S::Add(S::Mul(s, x), t), x), S::Set1(1.0f)));
        w0 = Select<S>(rational, r, w0);
    }
    const V tail = S::AndNot(m65, m30);
    if (S::Mask(tail) != 0)
        w0 = Select<S>(tail, FastPow2<S>(S::Sub(S::Mul(S::Set1(1.4405326f), x), S::Set1(0.016222028f))), w0);

    const V eps = S::Sub(S::Sub(x, w0), FastLog<S>(w0));
    const V onePlus = S::Add(S::Set1(1.0f), w0);
    const V rho = S::Mul(onePlus, S::Add(onePlus, S::Mul(S::Set1(0.6666667f), eps)));
    const V frac = S::Div(S::Mul(eps, S::Sub(rho, S::Mul(S::Set1(0.5f), eps))), S::Mul(S::Sub(rho, eps), onePlus));
    return S::And(m30, S::Mul(w0, S::Add(S::Set1(1.0f), frac)));
}

// Unsigned 32-bit integers to float, rounded as a scalar conversion rounds:
// both halves convert exactly and their sum is rounded once.
template <class S>
inline typename S::V U32ToFloat(typename S::I u) noexcept
{
    const auto hi = S::Mul(S::ToFloat(S::template IShr<16>(u)), S::Set1(65536.0f));
    const auto lo = S::ToFloat(S::IAnd(u, S::ISet1(0xFFFF)));
    return S::Add(hi, lo);
}

// Runs n samples of every lane of `b` (S::kWidth lanes, the spare ones set
// up by the caller) and leaves the state, noise and recovery counts in `b`.
template <class S>
void RunLanes(VCFBatch::Lanes& b, std::uint32_t n) noexcept
{
    using V = typename S::V;
    using I = typename S::I;
    constexpr int W = S::kWidth;

    const V vg = S::Load(b.g);
    const V vr = S::Load(b.r);
    const V vk = S::Load(b.k);
    const V vDcGain = S::Load(b.dcGain);
    const V vDcPole = S::Load(b.dcPole);
    const V vOffset = S::Load(b.offset);
    const V vBias = S::Load(b.bias);
    const I noiseBits = S::ILoad(b.noiseOn);
    const V noiseMask = S::CastI(noiseBits);
    const V sel0 = S::CastI(S::ILoad(b.mode0)), sel1 = S::CastI(S::ILoad(b.mode1)), sel2 = S::CastI(S::ILoad(b.mode2));
    V vs1 = S::Load(b.s1), vs2 = S::Load(b.s2), vcp = S::Load(b.cp), vnf = S::Load(b.nf);
    V vdc = S::Load(b.dcState);
    I ns = S::ILoad(b.noise);

    const V vA = S::Set1(kA), vB = S::Set1(kB);
    // Per-sample factors of RunSamples that only depend on g, r and k.
    const V feedback = S::Sub(S::Mul(S::Set1(kRes), vr), S::Add(S::Mul(vA, vg), vB));
    const V den = S::Sub(
        S::Sub(S::Add(S::Add(S::Mul(S::Mul(vA, vg), vg), S::Mul(vB, vg)), vA), S::Mul(S::Mul(S::Set1(kRes), vr), vg)),
        S::Mul(vk, vg));

    alignas(32) float sink[W];
    for (std::uint32_t i = 0; i < n; ++i) {
        V v = S::Gather(b.x, i);
        {
            I t = S::IXor(ns, S::template IShl<13>(ns));
            t = S::IXor(t, S::template IShr<17>(t));
            t = S::IXor(t, S::template IShl<5>(t));
            ns = S::IOr(S::IAnd(noiseBits, t), S::IAndNot(noiseBits, ns));
            const V noisy = S::Sub(S::Add(S::Mul(U32ToFloat<S>(t), S::Set1(1.3969839e-13f)), v), S::Set1(0.0003f));
            v = Select<S>(noiseMask, noisy, v);
        }

        const V num = S::Add(S::Add(S::Sub(S::Add(S::Mul(feedback, vs1), S::Mul(S::Set1(kIn), v)), S::Mul(vA, vs2)),
                                    S::Mul(vk, S::Sub(vs1, vcp))),
                             S::Mul(S::Set1(kRes), vnf));
        const V d = S::Div(num, den);
        const V dg = S::Mul(d, vg);
        const V c1 = S::Add(dg, vs1);
        vcp = c1;
        vs1 = S::Add(c1, dg);
        const V c1g = S::Mul(c1, vg);
        const V e = S::Add(c1g, vs2);
        vs2 = S::Add(e, c1g);

        const V h = S::Sub(S::Mul(S::Set1(0.71794873f), c1), S::Add(S::Mul(vA, S::Add(d, e)), S::Mul(vB, c1)));
        const V omega = WrightOmega<S>(S::Add(S::Mul(S::Set1(kDiodeSlope), Abs<S>(h)), S::Set1(kDiodeOffset)));
        vnf = S::Xor(S::Sub(S::Mul(S::Set1(kDiodeScale), omega), vBias), SignOf<S>(h));

        const V sel = Select<S>(sel0, e, Select<S>(sel1, c1, Select<S>(sel2, d, S::Zero())));
        const V o = S::Mul(S::Sub(Saturate<S>(S::Sub(S::Set1(kOutputBias), S::Mul(S::Set1(kOutputDrive), sel))), vOffset),
                           S::Set1(kOutputGain));
        const V out = S::Add(S::Mul(vDcGain, o), vdc);
        const V nextDc = S::Sub(S::Mul(vDcPole, out), S::Mul(vDcGain, o));
        V result = S::Mul(out, S::Set1(kFinalGain));

        const V healthy =
            S::CmpLt(S::Add(S::Add(Abs<S>(vs1), Abs<S>(vs2)), Abs<S>(vnf)), S::Set1(kStateLimit));
        const int healthyBits = S::Mask(healthy);
        if (healthyBits != S::kAll) {
            // A blown-up lane: its state cleared, its sample muted.
            for (int l = 0; l < W; ++l)
                b.recovered[l] += static_cast<std::uint32_t>(((~healthyBits) >> l) & 1);
            vs1 = S::And(healthy, vs1);
            vs2 = S::And(healthy, vs2);
            vcp = S::And(healthy, vcp);
            vnf = S::And(healthy, vnf);
            vdc = S::And(healthy, nextDc);
            result = S::And(healthy, result);
        } else {
            vdc = nextDc;
        }
        S::Store(sink, result);
        for (int l = 0; l < b.used; ++l)
            b.y[l][i] = sink[l];
    }

    S::Store(b.s1, vs1);
    S::Store(b.s2, vs2);
    S::Store(b.cp, vcp);
    S::Store(b.nf, vnf);
    S::Store(b.dcState, vdc);
    S::IStore(b.noise, ns);
}

}  // namespace Korvane::Processor::vcflanes
