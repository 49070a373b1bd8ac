/*
 * Turns a corner frequency, and for some shapes a Q and a gain in dB, into second-order filter
 * coefficients at 48 kHz. Each designer first clamps the frequency, then derives its terms and
 * divides through by the leading denominator term, so that term is 1 and is not stored. The
 * crossover pair shares LRCommon, which gives both halves the same denominator. No state is kept
 * here; filter histories belong to whoever runs the coefficients.
 */
#include "fx_types2/FXBiquad.h"

#include <cmath>

#include "mapping/FastExp.h"

namespace Korvane::fw_dsp::biquad_design {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kSampleRate = 48000.0f;

// Keeps a corner strictly inside (0, Nyquist) so that tan/sin stay finite.
float SafeCorner(float f) noexcept
{
    // The negated test also catches NaN, which compares false and so ends up at 1 Hz.
    if (!(f > 1.0f))
        return 1.0f;
    if (f > 23900.0f)
        return 23900.0f;
    return f;
}

// Q is a divisor in alpha, so zero, negative and NaN values are raised to a small positive one.
float SafeQ(float q) noexcept { return q > 1e-3f ? q : 1e-3f; }
}  // namespace

BiquadCoefs DelayHighPass(float freq) noexcept
{
    const float w = 2.0f * kPi * SafeCorner(freq) / kSampleRate;
    const float cw = std::cos(w);
    const float alpha = std::sin(w) * 0.70710754f;
    const float a0 = 1.0f + alpha;
    BiquadCoefs c;
    // The numerator sums to zero, which blocks DC completely.
    c.b0 = (1.0f + cw) / (2.0f * a0);
    c.b1 = -(1.0f + cw) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0f * cw / a0;
    c.a2 = (1.0f - alpha) / a0;
    return c;
}

BiquadCoefs DelayLowPass(float freq) noexcept
{
    const float w = 2.0f * kPi * SafeCorner(freq) / kSampleRate;
    const float cw = std::cos(w);
    const float alpha = std::sin(w) * 0.70710754f;
    const float a0 = 1.0f + alpha;
    BiquadCoefs c;
    // Numerator and denominator both sum to 2(1 - cw)/a0, so DC passes at unity gain.
    c.b0 = (1.0f - cw) / (2.0f * a0);
    c.b1 = (1.0f - cw) / a0;
    c.b2 = c.b0;
    c.a1 = -2.0f * cw / a0;
    c.a2 = (1.0f - alpha) / a0;
    return c;
}

BiquadCoefs Peak(float freq, float q, float gainDb) noexcept
{
    const float w = 2.0f * kPi * SafeCorner(freq) / kSampleRate;
    const float alpha = std::sin(w) / (2.0f * SafeQ(q));
    // 0.0830482 is log2(10)/40, so A is the square root of the linear gain: +12 dB gives about
    // 1.995, and the peak reaches A * A, about 3.98.
    const float A = FastExp2(gainDb * 0.0830482f);
    const float a0 = 1.0f + alpha / A;
    BiquadCoefs c;
    c.b0 = (1.0f + alpha * A) / a0;
    c.b1 = -2.0f * std::cos(w) / a0;
    c.b2 = (1.0f - alpha * A) / a0;
    c.a1 = c.b1;
    c.a2 = (1.0f - alpha / A) / a0;
    return c;
}

BiquadCoefs LowShelf(float freq, float q, float gainDb) noexcept
{
    const float w = 2.0f * kPi * SafeCorner(freq) / kSampleRate;
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / (2.0f * SafeQ(q));
    const float A = FastExp2(gainDb * 0.0830482f);
    const float sa = 2.0f * std::sqrt(A) * alpha;
    const float a0 = (A + 1.0f) + (A - 1.0f) * cw + sa;
    BiquadCoefs c;
    // At DC the response is A * A, the full gain, and at Nyquist it is 1.
    c.b0 = A * ((A + 1.0f) - (A - 1.0f) * cw + sa) / a0;
    c.b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cw) / a0;
    c.b2 = A * ((A + 1.0f) - (A - 1.0f) * cw - sa) / a0;
    c.a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cw) / a0;
    c.a2 = ((A + 1.0f) + (A - 1.0f) * cw - sa) / a0;
    return c;
}

BiquadCoefs HighShelf(float freq, float q, float gainDb) noexcept
{
    const float w = 2.0f * kPi * SafeCorner(freq) / kSampleRate;
    const float cw = std::cos(w);
    const float alpha = std::sin(w) / (2.0f * SafeQ(q));
    const float A = FastExp2(gainDb * 0.0830482f);
    const float sa = 2.0f * std::sqrt(A) * alpha;
    // Same form as LowShelf with the sign of cw flipped, which moves the full gain to Nyquist and
    // leaves DC at 1.
    const float a0 = (A + 1.0f) - (A - 1.0f) * cw + sa;
    BiquadCoefs c;
    c.b0 = A * ((A + 1.0f) + (A - 1.0f) * cw + sa) / a0;
    c.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cw) / a0;
    c.b2 = A * ((A + 1.0f) + (A - 1.0f) * cw - sa) / a0;
    c.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cw) / a0;
    c.a2 = ((A + 1.0f) - (A - 1.0f) * cw - sa) / a0;
    return c;
}

namespace {
struct LRTerms {
    float W2, K2, WK, D;
};
LRTerms LRCommon(float f) noexcept
{
    f = SafeCorner(f);
    const float W = 2.0f * kPi * f;
    // Prewarps the bilinear transform so the digital corner lands on f. At 12000 Hz the tangent is
    // 1, so K equals W and a low-pass b0 of 1 / (2 + sqrt(2)), about 0.293, results.
    const float K = W / std::tan(kPi * f / kSampleRate);
    const float WK = 8.885766f * f * K;  // sqrt(2) * W * K
    LRTerms t{W * W, K * K, WK, 0.0f};
    t.D = t.K2 + WK + t.W2;
    return t;
}
}  // namespace

BiquadCoefs CrossoverLowPass(float freq) noexcept
{
    const LRTerms t = LRCommon(freq);
    BiquadCoefs c;
    c.b0 = t.W2 / t.D;
    c.b1 = 2.0f * t.W2 / t.D;
    c.b2 = c.b0;
    c.a1 = 2.0f * (t.W2 - t.K2) / t.D;
    c.a2 = (t.K2 - t.WK + t.W2) / t.D;
    return c;
}

BiquadCoefs CrossoverHighPass(float freq) noexcept
{
    const LRTerms t = LRCommon(freq);
    BiquadCoefs c;
    c.b0 = t.K2 / t.D;
    c.b1 = -2.0f * t.K2 / t.D;
    c.b2 = c.b0;
    c.a1 = 2.0f * (t.W2 - t.K2) / t.D;
    c.a2 = (t.K2 - t.WK + t.W2) / t.D;
    return c;
}

}  // namespace Korvane::fw_dsp::biquad_design
