/*
 * Filters 16-frame stereo blocks through a cascade of identical state-variable stages, as
 * low-pass, band-pass or high-pass. ProcessParams derives the coefficients, output mix and level
 * correction from the flagged parameters, and Process runs them over two state values per stage
 * and channel. The caller clears the change flags.
 */
#include "fx_types2/TriModeFilter.h"

#include <cmath>
#include <numbers>

namespace Korvane::fw_dsp {

// Level correction fitted over Q: entries 0 to 2 serve low-pass and high-pass with one to three
// stages, 3 to 5 band-pass. Entry 0 falls from 0.96 at Q 0.707 to 0.49 at Q 15, offsetting the
// resonance.
float TriModeFilter<16, 48000, 4, 1>::GainFunction(int function, float Q) noexcept
{
    switch (function) {
    case 0: return (1.1911126f * Q + 1.1789259f) / ((0.06583397f * Q + 1.5156906f) * Q + 1.0f);
    case 1: return (1.0069834f - 0.043392163f * Q) / ((0.06607316f * Q - 0.02311109f) * Q + 1.0f);
    case 2: return (1.0417037f - 0.055674482f * Q) / ((0.3595431f * Q - 0.15175407f) * Q + 1.0f);
    case 3: return (0.41001943f * Q + 2.348672f) / ((0.06391794f * Q + 0.5407459f) * Q + 1.0f);
    case 4: return (7.0826983f - 0.09659918f * Q) / ((0.5248317f * Q + 1.2784821f) * Q + 1.0f);
    default: return (9.9142065f - 0.72934234f * Q) / ((2.1082442f * Q - 1.1441215f) * Q + 1.0f);
    }
}

void TriModeFilter<16, 48000, 4, 1>::Reset()
{
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < kMaxStages; ++s)
            ic1[c][s] = ic2[c][s] = 0.0f;
}

void TriModeFilter<16, 48000, 4, 1>::ProcessParams()
{
    const bool modeChanged = Changed(kMode);
    const bool cutoffChanged = Changed(kCutoff);
    const bool qChanged = Changed(kResonance);
    const bool stagesChanged = Changed(kStages);

    if (modeChanged) {
        const int m = Choice(kMode, 3, 1);
        mode = m > 2 ? 2 : m;
    }
    if (cutoffChanged) {
        const float f = Mapped(kCutoff);
        // Keep the corner below Nyquist so tan() stays finite and positive.
        cutoff = !(f > 0.0f) ? 0.0f : (f > 23900.0f ? 23900.0f : f);
    }
    if (qChanged) {
        const float qq = Mapped(kResonance);
        // The floor keeps 1 / q finite and also replaces NaN.
        q = qq > 1e-3f ? qq : 1e-3f;
        k = 1.0f / q;
    }
    if (stagesChanged) {
        const int s = Choice(kStages, 3, 1) + 1;
        stages = s > kMaxStages ? kMaxStages : s;
    }
    // A new mode or stage count would run on states left from the old setup; cutoff and Q changes
    // keep them, so sweeps stay continuous.
    if (stagesChanged || modeChanged)
        TriModeFilter::Reset();
    if (modeChanged || cutoffChanged || qChanged) {
        const float g = std::tan(std::numbers::pi_v<float> * cutoff / 48000.0f);
        // At 12000 Hz g is 1; with Q 1 all three coefficients become 1/3.
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        if (mode == 0) {
            m0 = 0.0f; m1 = 0.0f; m2 = 1.0f;
        } else if (mode == 1) {
            m0 = 0.0f; m1 = 1.0f; m2 = 0.0f;
        } else {
            // High-pass is what remains of the input after taking off k times the band-pass and
            // the low-pass.
            m0 = 1.0f; m1 = -k; m2 = -1.0f;
        }
    }
    if (modeChanged || stagesChanged)
        gainFunction = (mode == 1 ? 3 : 0) + (stages - 1);
    if (modeChanged || qChanged || stagesChanged)
        outputGainQ = GainFunction(gainFunction, q);
}

void TriModeFilter<16, 48000, 4, 1>::Process(float* const* inputs, float* const* outputs)
{
    for (int c = 0; c < 2; ++c) {
        const float* in = inputs[c];
        float* out = outputs[c];
        float* s1 = ic1[c];
        float* s2 = ic2[c];
        for (int n = 0; n < 16; ++n) {
            float x = in[n];
            for (int st = 0; st < stages; ++st) {
                // Both outputs need the old states, so compute bp and lp before updating either.
                // Each input is read before its output is written, so the buffers may be the same.
                const float v = x - s2[st];
                const float bp = a1 * s1[st] + a2 * v;
                const float lp = s2[st] + a2 * s1[st] + a3 * v;
                s1[st] = 2.0f * bp - s1[st];
                s2[st] = 2.0f * lp - s2[st];
                x = m0 * x + m1 * bp + m2 * lp;
            }
            out[n] = x * outputGainQ;
        }
    }
}

}  // namespace Korvane::fw_dsp
