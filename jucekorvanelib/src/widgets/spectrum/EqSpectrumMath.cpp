/*
 * Computes filter magnitude responses in dB at one frequency and steps colour fades between ARGB
 * values. SectionDb evaluates one shelf or bell, and ThreeBandDb adds five of them, since the dB
 * gains of filters in series add up. FilterPairDb does the same for a low pass and a high pass
 * whose damping comes from InverseQ. A fade keeps its own step counter, so its speed depends on
 * how often Fetch is called.
 */
#include "jucekorvanelib/widgets/spectrum/EqSpectrumMath.h"

#include <algorithm>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/actions/Easing.h"

namespace Korvane::JuceKorvaneLib::EqSpectrumMath {

namespace {

// A value a column can draw: the log of 0 (a column at 0 Hz under a high
// pass) is far below any range instead of minus infinity.
float Finite(float db)
{
    return std::isfinite(db) ? db : -300.0f;
}

}  // namespace

float SectionDb(const Section& s, float f)
{
    const double w = static_cast<double>(f) / s.frequency;
    const double w2 = w * w;
    // The fourth power of a is the power gain, so a bell gives gainDb at w = 1. A low shelf gives
    // gainDb at 0 Hz, half of it at w = 1 and tends to 0 dB above.
    const double a = std::pow(10.0, s.gainDb * 0.025);
    const double q = 1.0 / (static_cast<double>(s.q) * s.q);
    double p = 0.0, d = 0.0;
    if (s.type == kBell) {
        p = (1.0 - w2) * (1.0 - w2) + a * a * q * w2;
        d = (1.0 - w2) * (1.0 - w2) + q * w2 / (a * a);
    } else {
        const double k = a * q * w2;
        const double u = (a - w2) * (a - w2) + k;
        const double v = (1.0 - a * w2) * (1.0 - a * w2) + k;
        p = a * a * (s.type == kLowShelf ? u : v);
        d = s.type == kLowShelf ? v : u;
    }
    return Finite(static_cast<float>(10.0 * std::log10(p / d)));
}

float BellQ(float x)
{
    return 0.1f + (12.0f - 0.1f) * (std::exp(5.0f * x) - 1.0f) / (std::exp(5.0f) - 1.0f);
}

float ThreeBandDb(const ThreeBand& e, float f)
{
    const Section sections[] = {
        {kLowShelf, e.lowShelfFrequency, 0.307f * e.lowShelfCurve + 0.4f, e.lowShelfGain},
        {kBell, e.lowShelfFrequency, 0.70710677f, -0.9f * e.lowShelfCurve * e.lowShelfGain},
        {kBell, e.bellFrequency, BellQ(e.bellQ), e.bellGain},
        {kHighShelf, e.highShelfFrequency, 0.307f * e.highShelfCurve + 0.4f, e.highShelfGain},
        {kBell, e.highShelfFrequency, 0.70710677f, -0.9f * e.highShelfCurve * e.highShelfGain},
    };
    float sum = 0.0f;
    for (const Section& s : sections)
        sum += SectionDb(s, f);
    return Finite(sum);
}

float InverseQ(float x)
{
    const float r = (std::exp(-2.26f * x) - 1.0f) / (std::exp(-2.26f) - 1.0f);
    // Falls from 2 (Q 0.5) at resonance 0 to about 0.036 (Q 27.5) at 1. It stays above 0 in that
    // range, which keeps the response finite at the corner.
    return (1.0f - r) * 1.9636412f + 0.036358833f;
}

float FilterPairDb(const FilterPair& p, float f)
{
    double v = 0.0;
    if (p.lowPassActive) {
        const double w = static_cast<double>(f) / p.lowPass, iq = InverseQ(p.lowPassResonance);
        v += 10.0 * std::log10(1.0 / ((1.0 - w * w) * (1.0 - w * w) + w * w * iq * iq));
    }
    if (p.highPassActive) {
        const double w = static_cast<double>(f) / p.highPass, iq = InverseQ(p.highPassResonance);
        v += 10.0 * std::log10(w * w * w * w / ((1.0 - w * w) * (1.0 - w * w) + w * w * iq * iq));
    }
    return Finite(static_cast<float>(v));
}

uint32_t ColourFade::Fetch()
{
    if (counter == -1)
        return current;
    const float x = ComputeEasing(static_cast<float>(counter) / steps, easing);
    current = juce::Colour(from).interpolatedWith(juce::Colour(target), std::clamp(x, 0.0f, 1.0f)).getARGB();
    ++counter;
    // The counter runs from 0 to steps inclusive, so steps = 4 takes five calls.
    if (static_cast<float>(counter) > steps) {
        from = target;
        counter = -1;
    }
    return current;
}

void ColourFade::StartTowards(uint32_t colour)
{
    // An interrupted fade goes on from the colour last shown, which avoids a jump.
    if (counter != -1)
        from = current;
    if (colour != target) {
        target = colour;
        counter = 0;
    }
}

void ColourFade::ResetTo(uint32_t colour)
{
    from = current = target = colour;
    counter = -1;
}

}  // namespace Korvane::JuceKorvaneLib::EqSpectrumMath
