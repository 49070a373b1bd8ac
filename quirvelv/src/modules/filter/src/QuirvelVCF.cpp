#include "filter/QuirvelVCF.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <emmintrin.h>

#include "filter/VCFBatch.h"
#include "filter/VCFCurves.h"

namespace Korvane::Processor {

using dsp::ModuleParam;

namespace {

// Circuit constants of the node solve and the resonance path.
constexpr float kA = 0.45325777f;
constexpr float kB = 0.09348442f;
constexpr float kIn = 0.3791509f;
constexpr float kRes = 27049.18f;
constexpr float kOutputBias = 0.016f;
constexpr float kOutputDrive = 0.2099901f;
constexpr float kOutputGain = 6.8f;
constexpr float kFinalGain = 1.1535f;
constexpr float kDiodeScale = 5.695102e-07f;
constexpr float kDiodeSlope = 27.962393f;
constexpr float kDiodeOffset = -4.413527f;

// A zero state would keep the xorshift generator (and the noise) at 0.
std::uint32_t NonZeroSeed(std::uint32_t seed) { return seed != 0 ? seed : 0x2545F491u; }

std::uint32_t NoiseSeed()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return NonZeroSeed(static_cast<std::uint32_t>(micros));
}

// Integer filter mode from a plain value; anything out of reach of an int
// (NaN included) becomes a mode that selects nothing.
std::int32_t TruncateMode(float plain) noexcept
{
    if (!(plain > -1000.0f && plain < 1000.0f))
        return -1;
    return static_cast<std::int32_t>(plain);
}

// Normalized cutoff or resonance as the curves read it: NaN reads as 0 and
// magnitudes are bounded, so that coefficients (and the smoothers that glide
// them) always stay finite.
float SafeControl(float value) noexcept
{
    if (!(value == value))
        return 0.0f;
    return std::clamp(value, -1.0e6f, 1.0e6f);
}

}  // namespace

QuirvelVCF::QuirvelVCF(std::string_view moduleName) : dsp::UnitModule(moduleName, {}, 2, 1)
{
    params.reserve(kNumParams);
    paramChanged.reserve(kNumParams);
    AppendParameter(ModuleParam("Cutoff", 1u, 0.0f, 100.0f, 1.0f));
    AppendParameter(ModuleParam("Resonance", 1u, 0.0f, 100.0f, 1.0f));
    AppendParameter(ModuleParam("FilterMode", 3u, 0.0f, 1.0f));
    AppendParameter(ModuleParam("NoiseOn"));
    AppendParameter(ModuleParam("QV49ModeOn"));
    noiseState = NoiseSeed();
    outputOffset = vcf::Saturate(kOutputBias);
    // The diode current vanishes at zero voltage: the bias is the current of
    // the omega term at h = 0, so silence in stays silence out.
    diodeBias = kDiodeScale * vcf::WrightOmega(kDiodeOffset);
}

void QuirvelVCF::SeedNoise(std::uint32_t seed) noexcept
{
    noiseState = NonZeroSeed(seed);
}

void QuirvelVCF::ApplyVariant()
{
    variant49 = GetParameterValue(kQV49ModeOn) > 0.5f;
    capacitor = variant49 ? kCapacitor49 : kCapacitor37;
    const double c = capacitor;
    const double rate = fs;
    leak = static_cast<float>(1.0 / std::sqrt(1.0 / (rate * rate * 802352960.0 * c * c) + 1.0));
}

void QuirvelVCF::Prepare(float sampleRate, std::uint32_t blockSize)
{
    fs = sampleRate;
    period = 1.0f / sampleRate;
    ApplyVariant();

    dcPole = std::exp(-12.566371f * period);
    dcGain = (1.0f + dcPole) * 0.5f;
    dcState = 0.0f;

    for (dsp::SmootherLPF* s : {&gainSmoother, &resoSmoother}) {
        s->sampleRate = sampleRate;
        s->ticksPerUpdate = blockSize;
        s->UpdateCoefficients();
    }

    // Block size minus one rounded down to a multiple of 4, plus 4: the block
    // rounded up to whole groups of four (at least one group).
    const std::uint32_t length = blockSize == 0 ? 4u : ((blockSize - 1u) & ~3u) + 4u;
    const std::size_t needed = static_cast<std::size_t>(length) * 6u;
    if (work.size() != needed)
        dsp::AlignedFloatBuffer(needed, 0.0f).swap(work);
    arrayLength = length;
    float* base = work.data();
    rArray = base;
    cutoffArray = base + length;
    codeArray = base + 2u * length;
    correctionArray = base + 3u * length;
    staticCutoffArray = base + 4u * length;
    staticCodeArray = base + 5u * length;
}

void QuirvelVCF::ClearState() noexcept
{
    s1 = 0.0f;
    s2 = 0.0f;
    cp = 0.0f;
    nf = 0.0f;
    dcState = 0.0f;
}

void QuirvelVCF::DoReset(bool)
{
    const float a = SafeControl(params[kResonance].GetNormalizedValue());
    const float kick = a >= 0.98f ? (a - 0.98f) * 10.5f : 0.0f;
    ClearState();
    if (filterMode == 1) {
        s2 = kick;
    } else {
        s1 = kick;
        cp = kick;
    }
}

float QuirvelVCF::ResonanceFor(float a, float hz) const noexcept
{
    return variant49 ? vcf::Resonance49(a, hz) : vcf::Resonance37(a, hz);
}

bool QuirvelVCF::ProcessParams(dsp::ProcessContext&)
{
    if (IsParamChanged(kQV49ModeOn))
        ApplyVariant();

    const bool cutoffChanged = IsParamChanged(kCutoff);
    const bool resonanceChanged = IsParamChanged(kResonance);
    if (wasReset || cutoffChanged || resonanceChanged) {
        const float c = SafeControl(params[kCutoff].GetNormalizedValue());
        const float a = SafeControl(params[kResonance].GetNormalizedValue());
        if (wasReset || cutoffChanged) {
            cutoffHz = variant49 ? vcf::CutoffHz49(c) : vcf::CutoffHz37(c);
            gain = vcf::IntegratorGain(cutoffHz, period);
        }
        reso = ResonanceFor(a, cutoffHz);
        if (wasReset) {
            gainSmoother.ResetTo(gain);
            resoSmoother.ResetTo(reso);
        } else {
            if (cutoffChanged)
                gainSmoother.SetTarget(gain);
            resoSmoother.SetTarget(reso);
        }
    }
    if (IsParamChanged(kFilterMode))
        filterMode = TruncateMode(GetParameterValue(kFilterMode));
    if (IsParamChanged(kNoiseOn))
        noiseOn = GetParameterValue(kNoiseOn) > 0.5f;
    return true;
}

void QuirvelVCF::Convert49(const float* m, std::uint32_t n, float c, float a) noexcept
{
    // Separate passes over the block so that the table reads vectorize.
    const float staticCode = vcf::StaticCode49(c);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float mod = m != nullptr ? m[i] : 0.0f;
        cutoffArray[i] = std::clamp(1.009f * mod + c, 0.0f, 1.0f);
        staticCutoffArray[i] = c;
        staticCodeArray[i] = staticCode;
        codeArray[i] = std::clamp(137224.0f * mod + staticCode, 203.0f, 65535.0f);
    }
    for (std::uint32_t i = 0; i < n; ++i)
        correctionArray[i] = vcf::ReadTable(vcf::kCorrection49, 40.0f * cutoffArray[i]);
    for (std::uint32_t i = 0; i < n; ++i)
        codeArray[i] = std::min(correctionArray[i] * codeArray[i], 65535.0f);
    for (std::uint32_t i = 0; i < n; ++i)
        cutoffArray[i] = vcf::ReadTable(vcf::kExpConverter49, codeArray[i] * (1.0f / 1024.0f));
    for (std::uint32_t i = 0; i < n; ++i)
        rArray[i] = vcf::Resonance49(a, cutoffArray[i]);
}

void QuirvelVCF::RunSamples(const float* x, float* y, std::uint32_t n, const float* perSampleF,
                            const float* perSampleR, float blockG, float blockR) noexcept
{
    float g = blockG;
    float r = blockR;
    const float k = leak;
    const std::int32_t fmode = filterMode;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (perSampleF != nullptr) {
            g = vcf::IntegratorGain(perSampleF[i], period);
            r = perSampleR[i];
        }
        float v = x != nullptr ? x[i] : 0.0f;
        if (noiseOn) {
            std::uint32_t ns = noiseState;
            ns ^= ns << 13;
            ns ^= ns >> 17;
            ns ^= ns << 5;
            noiseState = ns;
            v = (static_cast<float>(ns) * 1.3969839e-13f + v) - 0.0003f;
        }

        // Implicit solve of the filter node.
        const float num = (kRes * r - (kA * g + kB)) * s1 + kIn * v - kA * s2 + k * (s1 - cp) + kRes * nf;
        const float den = kA * g * g + kB * g + kA - kRes * r * g - k * g;
        const float d = num / den;

        const float c1 = d * g + s1;
        cp = c1;
        s1 = c1 + d * g;
        const float e = c1 * g + s2;
        s2 = e + c1 * g;

        // Diode-like resonance path, used by the next sample.
        const float h = 0.71794873f * c1 - (kA * (d + e) + kB * c1);
        const float sign = std::signbit(h) ? -1.0f : 1.0f;
        nf = sign * (kDiodeScale * vcf::WrightOmega(kDiodeSlope * std::fabs(h) + kDiodeOffset) - diodeBias);

        // A blown-up solve (extreme settings, non-finite input) must not reach
        // the voice mix: clear the state and mute this sample.
        if (!(std::fabs(s1) + std::fabs(s2) + std::fabs(nf) < kStateLimit)) {
            ClearState();
            ++recoveries;
            if (y != nullptr)
                y[i] = 0.0f;
            continue;
        }

        float sel;
        switch (fmode) {
        case 0:
            sel = e;
            break;
        case 1:
            sel = c1;
            break;
        case 2:
            sel = d;
            break;
        default:
            sel = 0.0f;
            break;
        }
        const float o = (vcf::Saturate(kOutputBias - kOutputDrive * sel) - outputOffset) * kOutputGain;
        const float out = dcGain * o + dcState;
        dcState = dcPole * out - dcGain * o;
        if (y != nullptr)
            y[i] = out * kFinalGain;
    }
}

bool QuirvelVCF::Process(dsp::ProcessContext& context)
{
    const std::uint32_t n = context.numFrames;
    const float* x = (context.inputs != nullptr && context.numInputs > 0) ? context.inputs[0] : nullptr;
    float* y = (context.outputs != nullptr && context.numOutputs > 0) ? context.outputs[0] : nullptr;

    if (!variant49) {
        const float g = gainSmoother.Next();
        const float r = resoSmoother.Next();
        if (batch != nullptr && x != nullptr && y != nullptr && batch->Add(this, x, y, n, g, r))
            return true;
        RunSamples(x, y, n, nullptr, nullptr, g, r);
        return true;
    }

    const float* m = (context.inputs != nullptr && context.numInputs > 1) ? context.inputs[1] : nullptr;
    const float c = SafeControl(params[kCutoff].GetNormalizedValue());
    const float a = SafeControl(params[kResonance].GetNormalizedValue());
    // Blocks longer than the work arrays run in pieces.
    for (std::uint32_t done = 0; done < n && arrayLength > 0;) {
        const std::uint32_t count = std::min(n - done, arrayLength);
        Convert49(m != nullptr ? m + done : nullptr, count, c, a);
        RunSamples(x != nullptr ? x + done : nullptr, y != nullptr ? y + done : nullptr, count, cutoffArray,
                   rArray, 0.0f, 0.0f);
        done += count;
    }
    return true;
}

}  // namespace Korvane::Processor

// ---------------------------------------------------------------------------
// Several filters side by side (VCFBatch)
//
// Four filters in the four lanes of SSE2 registers. Every lane follows
// RunSamples and the curve functions operation for operation: the same
// single-precision additions, products and quotients in the same order (no
// fused operations: the library is built without contraction), the
// branches of the curves taken as per-lane selections of their results.

namespace Korvane::Processor {

namespace {

using V = __m128;

inline V Set1(float v) noexcept { return _mm_set1_ps(v); }
inline V VAdd(V a, V b) noexcept { return _mm_add_ps(a, b); }
inline V VSub(V a, V b) noexcept { return _mm_sub_ps(a, b); }
inline V VMul(V a, V b) noexcept { return _mm_mul_ps(a, b); }
inline V VDiv(V a, V b) noexcept { return _mm_div_ps(a, b); }
inline V Abs(V a) noexcept { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }
inline V SignOf(V a) noexcept { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)))); }
// mask ? a : b, lane by lane.
inline V Select(V mask, V a, V b) noexcept { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
inline bool Any(V mask) noexcept { return _mm_movemask_ps(mask) != 0; }

// vcf::Saturate.
inline V Saturate4(V x) noexcept
{
    const V ax = Abs(x);
    const V le1 = _mm_cmple_ps(ax, Set1(1.0f));
    const V le2 = _mm_cmple_ps(ax, Set1(2.0f));
    const V y1 = VSub(ax, VMul(VMul(ax, ax), VAdd(VMul(Set1(0.10321397f), ax), Set1(0.13519187f))));
    V y = y1;
    if (_mm_movemask_ps(le1) != 0xF) {
        const V y2 = VSub(VMul(VAdd(VMul(VSub(VMul(Set1(0.08575832f), ax), Set1(0.5605742f)), ax), Set1(1.2838478f)), ax),
                         Set1(0.04743774f));
        V y3 = y2;
        if (_mm_movemask_ps(le2) != 0xF)
            y3 = VDiv(VSub(ax, Set1(1.5091578f)), VSub(ax, Set1(1.4908422f)));
        y = Select(le1, y1, Select(le2, y2, y3));
    }
    return _mm_xor_ps(y, SignOf(x));  // -y where x has its sign bit set
}

// vcf::FastPow2 for lanes at or above -126 (the others are 0).
inline V FastPow2_4(V p) noexcept
{
    const V ok = _mm_cmpge_ps(p, Set1(-126.0f));
    const V q = _mm_max_ps(_mm_min_ps(p, Set1(127.0f)), Set1(-126.0f));
    const V t = _mm_cvtepi32_ps(_mm_cvttps_epi32(q));
    const V fl = VSub(t, _mm_and_ps(_mm_cmpgt_ps(t, q), Set1(1.0f)));  // floor
    const V f = VSub(q, fl);
    const __m128i e = _mm_slli_epi32(_mm_add_epi32(_mm_cvttps_epi32(fl), _mm_set1_epi32(127)), 23);
    const V poly =
        VAdd(VMul(VAdd(VMul(VAdd(VMul(Set1(0.07944154f), f), Set1(0.22741129f)), f), Set1(0.6931472f)), f), Set1(1.0f));
    return _mm_and_ps(ok, VMul(_mm_castsi128_ps(e), poly));
}

// vcf::FastLog.
inline V FastLog4(V w) noexcept
{
    const __m128i bits = _mm_and_si128(_mm_castps_si128(w), _mm_set1_epi32(0x7FFFFFFF));
    const V eta = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)));
    const V mu = VSub(_mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)),
                                                   _mm_set1_epi32(0x3F800000))),
                     Set1(1.0f));
    return VAdd(VMul(VAdd(VMul(VSub(VMul(Set1(0.11370564f), mu), Set1(0.42055845f)), mu), Set1(1.0f)), mu),
               VMul(eta, Set1(0.6931472f)));
}

// vcf::WrightOmega. The four cubic pieces share one form,
// ((a + b x) x + c) x + d: a - b'x is a + (-b')x and ... - d' is ... + (-d')
// exactly, and the sums are the same sums in another order of operands.
inline V WrightOmega4(V x) noexcept
{
    const V m30 = _mm_cmpgt_ps(x, Set1(-30.0f));
    const V m350 = _mm_cmpgt_ps(x, Set1(350.0f));
    const V m32 = _mm_cmpgt_ps(x, Set1(32.0f));
    const V m6 = _mm_cmpgt_ps(x, Set1(6.0f));
    const V mq = _mm_cmpgt_ps(x, Set1(-0.25f));
    const V m3 = _mm_cmpgt_ps(x, Set1(-3.0f));
    const V m475 = _mm_cmpgt_ps(x, Set1(-4.75f));
    const V m65 = _mm_cmpgt_ps(x, Set1(-6.5f));

    V w0 = _mm_setzero_ps();
    if (Any(m3)) {
        auto pick = [&](float r32, float r6, float rq, float r3) {
            return Select(m32, Set1(r32), Select(m6, Set1(r6), Select(mq, Set1(rq), Set1(r3))));
        };
        const V a = pick(0.00016743991f, 0.009024379f, 0.07079238f, 0.0861209f);
        const V b = pick(-2.0760349e-07f, -0.000108323766f, -0.0036335797f, 0.0072383923f);
        const V c = pick(0.9561891f, 0.7214779f, 0.36098954f, 0.3666153f);
        const V d = pick(-2.1176875f, -0.13368292f, 0.56705457f, 0.56767285f);
        w0 = VAdd(VMul(VAdd(VMul(VAdd(VMul(b, x), a), x), c), x), d);
        if (Any(m350))
            w0 = Select(m350, VSub(x, VDiv(Set1(2044.3862f), x)), w0);
    }
    const V rational = _mm_andnot_ps(m3, m65);
    if (Any(rational)) {
        const V p = Select(m475, Set1(0.007850807f), Set1(0.0004937137f));
        const V q = Select(m475, Set1(0.055142358f), Set1(0.0043322616f));
        const V s = Select(m475, Set1(0.1937962f), Set1(0.07029207f));
        const V t = Select(m475, Set1(0.69293773f), Set1(0.49564344f));
        const V r = VDiv(VAdd(VMul(p, x), q), VAdd(VMul(VAdd(VMul(s, x), t), x), Set1(1.0f)));
        w0 = Select(rational, r, w0);
    }
    const V tail = _mm_andnot_ps(m65, m30);
    if (Any(tail))
        w0 = Select(tail, FastPow2_4(VSub(VMul(Set1(1.4405326f), x), Set1(0.016222028f))), w0);

    const V eps = VSub(VSub(x, w0), FastLog4(w0));
    const V onePlus = VAdd(Set1(1.0f), w0);
    const V rho = VMul(onePlus, VAdd(onePlus, VMul(Set1(0.6666667f), eps)));
    const V frac = VDiv(VMul(eps, VSub(rho, VMul(Set1(0.5f), eps))), VMul(VSub(rho, eps), onePlus));
    return _mm_and_ps(m30, VMul(w0, VAdd(Set1(1.0f), frac)));
}

// Unsigned 32-bit integers to float, rounded as a scalar conversion rounds:
// both halves convert exactly and their sum is rounded once.
inline V U32ToFloat(__m128i u) noexcept
{
    const V hi = VMul(_mm_cvtepi32_ps(_mm_srli_epi32(u, 16)), Set1(65536.0f));
    const V lo = _mm_cvtepi32_ps(_mm_and_si128(u, _mm_set1_epi32(0xFFFF)));
    return VAdd(hi, lo);
}

}  // namespace

bool VCFBatch::Add(QuirvelVCF* filter, const float* x, float* y, std::uint32_t n, float g, float r) noexcept
{
    if (count_ >= kMaxEntries)
        return false;
    entries_[count_++] = Entry{filter, x, y, n, g, r};
    return true;
}

void VCFBatch::Run() noexcept
{
    int first = 0;
    while (first < count_) {
        // Up to four consecutive blocks of one length share the lanes.
        int lanes = 1;
        while (lanes < 4 && first + lanes < count_ && entries_[first + lanes].n == entries_[first].n)
            ++lanes;
        if (lanes == 1) {
            const Entry& e = entries_[first];
            e.filter->RunSamples(e.x, e.y, e.n, nullptr, nullptr, e.g, e.r);
        } else {
            RunLanes(entries_ + first, lanes, entries_[first].n);
        }
        first += lanes;
    }
    count_ = 0;
}

void VCFBatch::RunLanes(const Entry* entries, int lanes, std::uint32_t n) noexcept
{
    alignas(16) float g[4], r[4], k[4], s1[4], s2[4], cp[4], nf[4], dcState[4], dcGain[4], dcPole[4], offset[4],
        bias[4];
    alignas(16) std::uint32_t noise[4], noiseOn[4];
    alignas(16) std::uint32_t mode0[4], mode1[4], mode2[4];
    for (int l = 0; l < 4; ++l) {
        // Spare lanes repeat lane 0's settings from a cleared state; their
        // results are dropped.
        const QuirvelVCF& f = *entries[l < lanes ? l : 0].filter;
        const bool real = l < lanes;
        g[l] = entries[real ? l : 0].g;
        r[l] = entries[real ? l : 0].r;
        k[l] = f.leak;
        s1[l] = real ? f.s1 : 0.0f;
        s2[l] = real ? f.s2 : 0.0f;
        cp[l] = real ? f.cp : 0.0f;
        nf[l] = real ? f.nf : 0.0f;
        dcState[l] = real ? f.dcState : 0.0f;
        dcGain[l] = f.dcGain;
        dcPole[l] = f.dcPole;
        offset[l] = f.outputOffset;
        bias[l] = f.diodeBias;
        noise[l] = f.noiseState;
        noiseOn[l] = f.noiseOn ? 0xFFFFFFFFu : 0u;
        mode0[l] = f.filterMode == 0 ? 0xFFFFFFFFu : 0u;
        mode1[l] = f.filterMode == 1 ? 0xFFFFFFFFu : 0u;
        mode2[l] = f.filterMode == 2 ? 0xFFFFFFFFu : 0u;
    }
    auto mask = [](const std::uint32_t* m) { return _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(m))); };

    const V vg = _mm_load_ps(g);
    const V vr = _mm_load_ps(r);
    const V vk = _mm_load_ps(k);
    const V vDcGain = _mm_load_ps(dcGain);
    const V vDcPole = _mm_load_ps(dcPole);
    const V vOffset = _mm_load_ps(offset);
    const V vBias = _mm_load_ps(bias);
    const V noiseMask = mask(noiseOn);
    const V sel0 = mask(mode0), sel1 = mask(mode1), sel2 = mask(mode2);
    V vs1 = _mm_load_ps(s1), vs2 = _mm_load_ps(s2), vcp = _mm_load_ps(cp), vnf = _mm_load_ps(nf);
    V vdc = _mm_load_ps(dcState);
    __m128i ns = _mm_load_si128(reinterpret_cast<const __m128i*>(noise));
    const __m128i noiseBits = _mm_castps_si128(noiseMask);

    const V vA = Set1(kA), vB = Set1(kB);
    // Per-sample factors of RunSamples that only depend on g, r and k.
    const V feedback = VSub(VMul(Set1(kRes), vr), VAdd(VMul(vA, vg), vB));
    const V den = VSub(VSub(VAdd(VAdd(VMul(VMul(vA, vg), vg), VMul(vB, vg)), vA), VMul(VMul(Set1(kRes), vr), vg)), VMul(vk, vg));

    const float* x[4];
    float* y[4];
    alignas(16) float sink[4];
    std::uint32_t recovered[4] = {0, 0, 0, 0};
    for (int l = 0; l < 4; ++l) {
        x[l] = l < lanes ? entries[l].x : entries[0].x;
        y[l] = l < lanes ? entries[l].y : nullptr;
    }

    for (std::uint32_t i = 0; i < n; ++i) {
        V v = _mm_set_ps(x[3][i], x[2][i], x[1][i], x[0][i]);
        {
            __m128i t = _mm_xor_si128(ns, _mm_slli_epi32(ns, 13));
            t = _mm_xor_si128(t, _mm_srli_epi32(t, 17));
            t = _mm_xor_si128(t, _mm_slli_epi32(t, 5));
            ns = _mm_or_si128(_mm_and_si128(noiseBits, t), _mm_andnot_si128(noiseBits, ns));
            const V noisy = VSub(VAdd(VMul(U32ToFloat(t), Set1(1.3969839e-13f)), v), Set1(0.0003f));
            v = Select(noiseMask, noisy, v);
        }

        const V num = VAdd(VAdd(VSub(VAdd(VMul(feedback, vs1), VMul(Set1(kIn), v)), VMul(vA, vs2)), VMul(vk, VSub(vs1, vcp))),
                          VMul(Set1(kRes), vnf));
        const V d = VDiv(num, den);
        const V dg = VMul(d, vg);
        const V c1 = VAdd(dg, vs1);
        vcp = c1;
        vs1 = VAdd(c1, dg);
        const V c1g = VMul(c1, vg);
        const V e = VAdd(c1g, vs2);
        vs2 = VAdd(e, c1g);

        const V h = VSub(VMul(Set1(0.71794873f), c1), VAdd(VMul(vA, VAdd(d, e)), VMul(vB, c1)));
        const V omega = WrightOmega4(VAdd(VMul(Set1(kDiodeSlope), Abs(h)), Set1(kDiodeOffset)));
        vnf = _mm_xor_ps(VSub(VMul(Set1(kDiodeScale), omega), vBias), SignOf(h));

        const V sel = Select(sel0, e, Select(sel1, c1, Select(sel2, d, _mm_setzero_ps())));
        const V o = VMul(VSub(Saturate4(VSub(Set1(kOutputBias), VMul(Set1(kOutputDrive), sel))), vOffset), Set1(kOutputGain));
        const V out = VAdd(VMul(vDcGain, o), vdc);
        const V nextDc = VSub(VMul(vDcPole, out), VMul(vDcGain, o));
        V result = VMul(out, Set1(kFinalGain));

        const V healthy = _mm_cmplt_ps(VAdd(VAdd(Abs(vs1), Abs(vs2)), Abs(vnf)), Set1(QuirvelVCF::kStateLimit));
        if (_mm_movemask_ps(healthy) != 0xF) {
            // A blown-up lane: its state cleared, its sample muted.
            const int blown = ~_mm_movemask_ps(healthy) & 0xF;
            for (int l = 0; l < 4; ++l)
                recovered[l] += static_cast<std::uint32_t>((blown >> l) & 1);
            vs1 = _mm_and_ps(healthy, vs1);
            vs2 = _mm_and_ps(healthy, vs2);
            vcp = _mm_and_ps(healthy, vcp);
            vnf = _mm_and_ps(healthy, vnf);
            vdc = _mm_and_ps(healthy, nextDc);
            result = _mm_and_ps(healthy, result);
        } else {
            vdc = nextDc;
        }
        _mm_store_ps(sink, result);
        for (int l = 0; l < lanes; ++l)
            y[l][i] = sink[l];
    }

    _mm_store_ps(s1, vs1);
    _mm_store_ps(s2, vs2);
    _mm_store_ps(cp, vcp);
    _mm_store_ps(nf, vnf);
    _mm_store_ps(dcState, vdc);
    _mm_store_si128(reinterpret_cast<__m128i*>(noise), ns);
    for (int l = 0; l < lanes; ++l) {
        QuirvelVCF& f = *entries[l].filter;
        f.s1 = s1[l];
        f.s2 = s2[l];
        f.cp = cp[l];
        f.nf = nf[l];
        f.dcState = dcState[l];
        f.noiseState = noise[l];
        f.recoveries += recovered[l];
    }
}

}  // namespace Korvane::Processor
