/*
 * Renders two-operator FM: a sine modulator shifts the phase of a sine carrier, and the carrier's
 * smoothed output acts back on the modulator. Each block turns the parameters into targets that
 * are reached by linear ramps. Both phases advance four times per output sample, and a short
 * filter reduces the result to one value. Phases, ramp ends, feedback memory and the unfinished
 * filter sum carry over between calls, so blocks must be rendered in order.
 */
#include "oscmodelled/FMEngine.h"

#include <algorithm>
#include <cmath>

namespace Korvane::modeled {

// Modulator offsets in semitones for 128 steps plus an end point. Runs of equal values make the
// control rest on a ratio: entries 29 to 31 are 0, so param1 from about 0.227 to 0.242 holds the
// modulator in unison.
const float kFMRatioTable[kFMRatioTableSize] = {
    -12.0f,     -12.0f,     -12.0f,     -11.84f,    -11.84f,    -11.84f,    -11.11f,    -10.38f,    -9.65f,
    -8.92f,     -8.19f,     -7.46f,     -6.73f,     -6.0f,      -6.0f,      -6.0f,      -5.54551f,  -5.09102f,
    -4.63653f,  -4.18205f,  -4.18205f,  -4.18205f,  -3.65929f,  -3.13653f,  -2.61378f,  -2.09102f,  -1.56827f,
    -1.04551f,  -0.522756f, 0.0f,       0.0f,       0.0f,       0.16f,      0.16f,      0.16f,      0.89f,
    1.62f,      2.35f,      3.08f,      3.81f,      4.54f,      5.27f,      6.0f,       6.0f,       6.0f,
    6.45449f,   6.90898f,   7.36347f,   7.81795f,   7.81795f,   7.81795f,   8.28553f,   8.75311f,   9.22068f,
    9.68826f,   9.68826f,   9.68826f,   10.2662f,   10.8441f,   11.4221f,   12.0f,      12.0f,      12.0f,
    12.16f,     12.16f,     12.16f,     12.6298f,   13.0996f,   13.5693f,   14.0391f,   14.0391f,   14.0391f,
    14.9076f,   15.7761f,   16.6447f,   17.5132f,   17.5132f,   17.5132f,   18.0f,      18.0f,      18.0f,
    18.5098f,   19.0196f,   19.0196f,   19.0196f,   19.818f,    19.818f,    19.818f,    20.6639f,   21.5098f,
    21.5098f,   21.5098f,   22.1323f,   22.7549f,   23.3774f,   24.0f,      24.0f,      24.0f,      24.5098f,
    25.0196f,   25.0196f,   25.0196f,   25.474f,    25.9285f,   26.383f,    26.8375f,   26.8375f,   26.8375f,
    27.3503f,   27.8631f,   27.8631f,   27.8631f,   28.3974f,   28.9316f,   29.4658f,   30.0f,      30.0f,
    30.0f,      30.75f,     31.5f,      32.25f,     33.0f,      33.75f,     34.5f,      35.25f,     36.0f,
    36.0f,      36.0f,      36.0f,
};

namespace {

constexpr float kTwoPow32 = 4294967296.0f;

// floor(2^32 x) for x in [0, 0.5] (larger values are limited first).
inline std::uint32_t PhaseIncrement(float x) noexcept
{
    // Scaling by a power of two is exact in single precision.
    return static_cast<std::uint32_t>(ClampNanLow(x, 0.0f, 0.5f) * kTwoPow32);
}

}  // namespace

void FMEngine::Init(WorkBufferAllocator*) noexcept
{
    carrierPhase = 0;
    modulatorPhase = 0;
    // The first block ramps from these values; after that Render keeps its own targets here.
    previousCarrierFrequency = 0.0011458333f;
    previousModulatorFrequency = 0.0011458333f;
    previousAmount = 0.0f;
    previousFeedback = 0.0f;
    carrierMemory = 0.0f;
}

float FMEngine::Ratio(float param1) noexcept
{
    const float x = ClampNanLow(128.0f * param1, 0.0f, 128.0f);
    // The index stops at 127 so that i + 1 stays in the table: param1 = 1 gives i = 127 and u = 1,
    // which is the last entry.
    const int i = std::min(static_cast<int>(x), 127);
    const float u = x - static_cast<float>(i);
    return kFMRatioTable[i] + (kFMRatioTable[i + 1] - kFMRatioTable[i]) * u;
}

float FMEngine::SinePM(std::uint32_t phase, float pm) noexcept
{
    // One unit of pm is a full turn: the offset is 8 floor((pm + 4) 2^29),
    // taken modulo 2^32 (pm is limited so the product stays in range).
    const float shifted = ClampNanLow(pm, -1.0e6f, 1.0e6f) + 4.0f;
    const float offset = std::floor(shifted * 536870912.0f);  // exact: a power-of-two scale
    const std::uint64_t o = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset));
    const std::uint32_t p = phase + static_cast<std::uint32_t>(o * 8u);
    // The top 10 bits pick one of 1024 entries and the low 22 bits interpolate towards the next,
    // so the table needs a 1025th. With phase 0 and pm 0.25, p is 2^30 and i is 256, a quarter
    // turn.
    const std::uint32_t i = p >> 22;
    const float frac = static_cast<float>(p & 0x3FFFFFu) * (1.0f / 4194304.0f);
    const float* sine = SineTable1024();
    return sine[i] + (sine[i + 1] - sine[i]) * frac;
}

void FMEngine::Render(const ModeledEngineInputs& in, float* out, float*, std::size_t size, std::uint8_t*) noexcept
{
    // 24 semitones down is a quarter of the frequency, which makes up for the four phase steps per
    // output sample.
    const float base = in.note - 24.0f;
    const float modNote = base + Ratio(in.param1);
    const float carrierTarget = EngineNoteFrequency(base);
    const float modulatorTarget = ClampNanLow(EngineNoteFrequency(modNote), 0.0f, 0.5f);
    // High modulators get less depth: full up to modNote 72, none from 112. At 92 h is 0.5, so the
    // amount falls to a quarter.
    const float h = ClampNanLow(1.0f - (modNote - 72.0f) * 0.025f, 0.0f, 1.0f);
    const float amountTarget = 2.0f * in.param2 * in.param2 * h * h;
    // The middle of param3 means no feedback. Below it the carrier memory bends the modulator's
    // frequency through q, above it the modulator's phase through self; at least one of the two is
    // zero.
    const float feedbackTarget = 2.0f * in.param3 - 1.0f;

    const float n = static_cast<float>(size);
    const float dC = (carrierTarget - previousCarrierFrequency) / n;
    const float dM = (modulatorTarget - previousModulatorFrequency) / n;
    const float dA = (amountTarget - previousAmount) / n;
    const float dK = (feedbackTarget - previousFeedback) / n;
    float fc = previousCarrierFrequency;
    float fmod = previousModulatorFrequency;
    float amount = previousAmount;
    float k = previousFeedback;

    std::uint32_t cp = carrierPhase;
    std::uint32_t mp = modulatorPhase;
    float y = carrierMemory;
    float head = decimatorSum;
    for (std::size_t s = 0; s < size; ++s) {
        fc += dC;
        fmod += dM;
        amount += dA;
        k += dK;
        const float q = k < 0.0f ? k * k * 0.5f : 0.0f;
        const float self = k > 0.0f ? k * k * 0.25f : 0.0f;
        const std::uint32_t C = PhaseIncrement(fc);
        float tail = 0.0f;
        for (int j = 0; j < 4; ++j) {
            cp += C;
            // Recomputed in each step because y changes. With k from -1 to 1, q is at most 0.5 and
            // y stays within -1 to 1, so the factor does not fall below 0.5.
            mp += PhaseIncrement(fmod * (1.0f + y * q));
            const float m = SinePM(mp, self * y);
            const float c = SinePM(cp, amount * m);
            y += 0.05f * (c - y);
            // Each step counts twice, in this output sample and in the next, so out[s] is a
            // symmetric eight-point filter over the steps of two samples.
            head += c * kFMDecimationKernel[3 - j];
            tail += c * kFMDecimationKernel[j];
        }
        out[s] = head;
        head = tail;
    }
    carrierPhase = cp;
    modulatorPhase = mp;
    carrierMemory = y;
    decimatorSum = head;
    // The exact targets are kept, not the ramped values, so rounding does not build up over
    // blocks.
    previousCarrierFrequency = carrierTarget;
    previousModulatorFrequency = modulatorTarget;
    previousAmount = amountTarget;
    previousFeedback = feedbackTarget;
}

}  // namespace Korvane::modeled
