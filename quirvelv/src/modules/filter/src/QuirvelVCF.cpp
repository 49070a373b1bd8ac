/*
 * Runs the analog filter model sample by sample, for one filter or for a batch of them.
 * ProcessParams turns parameters into coefficients, and Process then takes one of two paths: the
 * 37 variant uses one smoothed gain and resonance for the whole block, while the 49 variant has
 * Convert49 fill per-sample arrays first. Filter state stays in the members between blocks, so
 * blocks must run in order. Prepare has to come before processing, since it sets the
 * rate-dependent coefficients and work arrays. The batch gathers several filters' states into
 * lanes, runs them and writes them back.
 */
#include "filter/QuirvelVCF.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "filter/VCFBatch.h"
#include "filter/VCFCurves.h"
#include "VCFLanes.h"
#include "resampling/SimdLanes.h"

namespace Korvane::Processor {

using dsp::ModuleParam;

namespace {

// Circuit constants of the node solve and the resonance path, shared with
// the lanes that run several filters side by side.
using vcflanes::kA;
using vcflanes::kB;
using vcflanes::kDiodeOffset;
using vcflanes::kDiodeScale;
using vcflanes::kDiodeSlope;
using vcflanes::kFinalGain;
using vcflanes::kIn;
using vcflanes::kOutputBias;
using vcflanes::kOutputDrive;
using vcflanes::kOutputGain;
using vcflanes::kRes;
// The limit is written in two headers; if they differed, batched and single filters would recover
// at different levels.
static_assert(vcflanes::kStateLimit == QuirvelVCF::kStateLimit);

// A zero state would keep the xorshift generator (and the noise) at 0.
std::uint32_t NonZeroSeed(std::uint32_t seed) { return seed != 0 ? seed : 0x2545F491u; }

std::uint32_t NoiseSeed()
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The cast keeps the low 32 bits of the count, which wrap about every 71.6 minutes and can be
    // 0.
    return NonZeroSeed(static_cast<std::uint32_t>(micros));
}

// Integer filter mode from a plain value; anything out of reach of an int
// (NaN included) becomes a mode that selects nothing.
std::int32_t TruncateMode(float plain) noexcept
{
    // Converting a float outside the integer's range is undefined behaviour, so the range is
    // tested first; the negated test also catches NaN. In range, 1.9 gives 1 and -0.5 gives 0.
    if (!(plain > -1000.0f && plain < 1000.0f))
        return -1;
    return static_cast<std::int32_t>(plain);
}

// Normalized cutoff or resonance as the curves read it: NaN reads as 0 and
// magnitudes are bounded, so that coefficients (and the smoothers that glide
// them) always stay finite.
float SafeControl(float value) noexcept
{
    // NaN is the one value unequal to itself; std::clamp would hand it through unchanged.
    if (!(value == value))
        return 0.0f;
    return std::clamp(value, -1.0e6f, 1.0e6f);
}

}  // namespace

QuirvelVCF::QuirvelVCF(std::string_view moduleName) : dsp::UnitModule(moduleName, {}, 2, 1)
{
    params.reserve(kNumParams);
    paramChanged.reserve(kNumParams);
    // The order of these calls fixes the indices by which params is read elsewhere.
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

// Reads fs, so it has to run again whenever the sample rate or the variant changes. The leak lies
// between 0 and 1 and nears 1 as the rate grows.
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

    // One-pole DC blocker: a constant input decays to zero, and half of (1 + pole) makes the gain
    // 1 at half the sample rate. At 48 kHz the pole is about 0.99974 and the gain about 0.99987.
    dcPole = std::exp(-12.566371f * period);
    dcGain = (1.0f + dcPole) * 0.5f;
    dcState = 0.0f;

    for (dsp::SmootherLPF* s : {&gainSmoother, &resoSmoother}) {
        s->sampleRate = sampleRate;
        // Process draws one value per block from each smoother, so a tick stands for a whole
        // block.
        s->ticksPerUpdate = blockSize;
        s->UpdateCoefficients();
    }

    // Block size minus one rounded down to a multiple of 4, plus 4: the block
    // rounded up to whole groups of four (at least one group).
    const std::uint32_t length = blockSize == 0 ? 4u : ((blockSize - 1u) & ~3u) + 4u;
    // Six arrays share one buffer: a block size of 65 gives a length of 68 and 408 floats.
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

// Clears the state, then plants a small offset at high resonance, since a zero state with silent
// input and no noise would stay at zero. A resonance of 1.0 gives about 0.21.
void QuirvelVCF::DoReset(bool)
{
    const float a = SafeControl(params[kResonance].GetNormalizedValue());
    const float kick = a >= 0.98f ? (a - 0.98f) * 10.5f : 0.0f;
    ClearState();
    // Mode 1 outputs c1, which adds s1 directly, and mode 0 outputs e, which adds s2 directly; the
    // kick goes into the other state. Setting cp along with s1 keeps their difference zero on the
    // first sample.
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
    // Comes first because the cutoff and resonance curves below are chosen by variant49.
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
        // The resonance curves also depend on the cutoff in Hz, so a moved cutoff recomputes this
        // too, after cutoffHz is up to date.
        reso = ResonanceFor(a, cutoffHz);
        if (wasReset) {
            // After a reset the smoothers jump to the new values instead of gliding from those
            // before it.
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

// Performs the steps of vcf::ConvertedCutoffHz49 for n samples, with n at most arrayLength. With c
// = 0.5 and no modulation, the static code 34416 times the correction 1.0014 reads the converter
// near 33.66, about 663 Hz.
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
    // Overwrites the normalized cutoff with Hz, so the correction pass must already have read it
    // and the resonance pass must follow.
    for (std::uint32_t i = 0; i < n; ++i)
        cutoffArray[i] = vcf::ReadTable(vcf::kExpConverter49, codeArray[i] * (1.0f / 1024.0f));
    for (std::uint32_t i = 0; i < n; ++i)
        rArray[i] = vcf::Resonance49(a, cutoffArray[i]);
}

// A null x counts as silence and a null y still advances the state; perSampleR must be given
// whenever perSampleF is. The lanes in VCFLanes.h repeat these operations in this order, so a
// change to the arithmetic here must be made there too.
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
            // Scales the 32-bit value to 0..0.0006 and centres it, giving noise within about
            // ±0.0003.
            v = (static_cast<float>(ns) * 1.3969839e-13f + v) - 0.0003f;
        }

        // Implicit solve of the filter node.
        const float num = (kRes * r - (kA * g + kB)) * s1 + kIn * v - kA * s2 + k * (s1 - cp) + kRes * nf;
        // Since c1 and e both depend on d, the division solves for the d at which kA * (d + e) +
        // kB * c1 equals kIn * v + kRes * (r * c1 + nf) + k * (c1 - cp), where cp is still the
        // previous sample's c1.
        const float den = kA * g * g + kB * g + kA - kRes * r * g - k * g;
        const float d = num / den;

        // Each state moves by twice its increment while the output sits halfway. From zero states
        // with g = -0.1 and d = 1, c1 is -0.1 and s1 -0.2, then e is 0.01 and s2 0.02.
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
            // Skipping the output stage leaves dcState at the zero just set.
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
            // With sel at 0 the saturated bias cancels against outputOffset, so just the DC
            // blocker's remainder fades out.
            sel = 0.0f;
            break;
        }
        // The output is inverted, and the bias makes the curve slightly uneven: sel = 1 gives
        // about -1.388 and sel = -1 about 1.373.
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
        // Both smoothers advance once per block before the batch is tried, so batched and direct
        // runs get the same values.
        const float g = gainSmoother.Next();
        const float r = resoSmoother.Next();
        // The lanes read x and write y without a null test, so a block lacking either runs
        // directly, as does one that finds the batch full.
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

namespace Korvane::Processor {

int VCFBatch::BestWidth() noexcept
{
    // The processor is asked on the first call and the answer kept.
    static const int best = dsp::HaveAvx2() ? 8 : 4;
    return best;
}

void VCFBatch::SetWidth(int lanes) noexcept
{
    // Requests below 8 give 4 lanes, so 5 does too.
    width_ = lanes >= 8 ? BestWidth() : 4;
}

bool VCFBatch::Add(QuirvelVCF* filter, const float* x, float* y, std::uint32_t n, float g, float r) noexcept
{
    if (count_ >= kMaxEntries)
        return false;
    // Holds pointers, so the filter and both buffers must stay valid until Run. g and r are fixed
    // here, while the other settings are read when the pass starts. A filter should be queued once
    // per pass, because lanes load their states before any has run.
    entries_[count_++] = Entry{filter, x, y, n, g, r};
    return true;
}

void VCFBatch::Run() noexcept
{
    int first = 0;
    while (first < count_) {
        // Consecutive blocks of one length share the lanes of a pass: up to
        // eight on AVX2, else four. Up to four run on the narrower lanes.
        int lanes = 1;
        // With a width of 8, lengths 64, 64, 64, 32 make one pass of three on four lanes, then a
        // single run of 32; five equal lengths take eight lanes, three of them spare.
        while (lanes < width_ && first + lanes < count_ && entries_[first + lanes].n == entries_[first].n)
            ++lanes;
        if (lanes == 1) {
            const Entry& e = entries_[first];
            e.filter->RunSamples(e.x, e.y, e.n, nullptr, nullptr, e.g, e.r);
        } else {
            RunLanes(entries_ + first, lanes, lanes > 4 ? 8 : 4, entries_[first].n);
        }
        first += lanes;
    }
    count_ = 0;
}

void VCFBatch::RunLanes(const Entry* entries, int lanes, int width, std::uint32_t n) noexcept
{
    Lanes b;
    b.used = lanes;
    // Fills just the lanes of this width; with four, the upper entries stay unset and the loop
    // does not read them.
    for (int l = 0; l < width; ++l) {
        // Spare lanes repeat lane 0's settings from a cleared state; their
        // results are dropped.
        const bool real = l < lanes;
        const Entry& entry = entries[real ? l : 0];
        const QuirvelVCF& f = *entry.filter;
        b.g[l] = entry.g;
        b.r[l] = entry.r;
        b.k[l] = f.leak;
        b.s1[l] = real ? f.s1 : 0.0f;
        b.s2[l] = real ? f.s2 : 0.0f;
        b.cp[l] = real ? f.cp : 0.0f;
        b.nf[l] = real ? f.nf : 0.0f;
        b.dcState[l] = real ? f.dcState : 0.0f;
        b.dcGain[l] = f.dcGain;
        b.dcPole[l] = f.dcPole;
        b.offset[l] = f.outputOffset;
        b.bias[l] = f.diodeBias;
        b.noise[l] = f.noiseState;
        // Select combines lanes bit by bit, so a mask must be all ones or all zeros. A mode
        // outside 0 to 2 leaves its three masks clear and selects 0, as in RunSamples.
        b.noiseOn[l] = f.noiseOn ? 0xFFFFFFFFu : 0u;
        b.mode0[l] = f.filterMode == 0 ? 0xFFFFFFFFu : 0u;
        b.mode1[l] = f.filterMode == 1 ? 0xFFFFFFFFu : 0u;
        b.mode2[l] = f.filterMode == 2 ? 0xFFFFFFFFu : 0u;
        b.x[l] = entry.x;
        b.y[l] = real ? entry.y : nullptr;
        b.recovered[l] = 0;
    }

    if (width == 8)
        vcflanes::RunLanesAvx2(b, n);
    else
        vcflanes::RunLanes<dsp::Sse2Lanes>(b, n);

    // Covers the real lanes alone, so lane 0's filter is not overwritten by its spare copies.
    // Recoveries are added because the lanes count from zero in each pass.
    for (int l = 0; l < lanes; ++l) {
        QuirvelVCF& f = *entries[l].filter;
        f.s1 = b.s1[l];
        f.s2 = b.s2[l];
        f.cp = b.cp[l];
        f.nf = b.nf[l];
        f.dcState = b.dcState[l];
        f.noiseState = b.noise[l];
        f.recoveries += b.recovered[l];
    }
}

}  // namespace Korvane::Processor
