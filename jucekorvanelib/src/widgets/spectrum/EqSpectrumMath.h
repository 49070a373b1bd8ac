#pragma once
// The response curves the equaliser display computes itself: the three-band
// equaliser (two shelves and a bell, each shelf with a compensating bell)
// and the low-pass/high-pass pair, in dB at a frequency; and the colour
// fades of its curves.
#include <cstdint>

namespace Korvane::JuceKorvaneLib::EqSpectrumMath {

enum SectionType { kBell = 4, kHighShelf = 5, kLowShelf = 6 };
struct Section
{
    int type = kBell;
    float frequency = 1000.0f;
    float q = 0.70710677f;
    float gainDb = 0.0f;
};
// The section's gain in dB at `frequency`.
float SectionDb(const Section& section, float frequency);

// Plain frequencies and gains, normalised curves and Q.
struct ThreeBand
{
    float lowShelfFrequency = 100.0f, lowShelfGain = 0.0f, lowShelfCurve = 0.0f;
    float bellFrequency = 1000.0f, bellGain = 0.0f, bellQ = 0.5f;
    float highShelfFrequency = 10000.0f, highShelfGain = 0.0f, highShelfCurve = 0.0f;
};
float ThreeBandDb(const ThreeBand& eq, float frequency);
// The bell's Q of a normalised value: 0.1 to 12 on an exponential curve.
float BellQ(float normalized);

// Plain frequencies and normalised resonances; a filter at the end of its
// range (low pass at its top, high pass at its bottom) is left out.
struct FilterPair
{
    float lowPass = 20000.0f, lowPassResonance = 0.0f;
    float highPass = 20.0f, highPassResonance = 0.0f;
    bool lowPassActive = true, highPassActive = true;
};
float FilterPairDb(const FilterPair& filters, float frequency);
// 1 / Q of a normalised resonance.
float InverseQ(float resonance);

// A colour fade of the curves: `Fetch` returns the colour of the frame and
// advances the fade by one step.
struct ColourFade
{
    uint32_t from = 0, current = 0, target = 0;
    float steps = 1.0f;
    int counter = -1;  // -1: idle
    int easing = 1;

    uint32_t Fetch();
    void StartTowards(uint32_t colour);
    // At `colour` at once, idle.
    void ResetTo(uint32_t colour);
    bool IsRunning() const { return counter != -1; }
};

}  // namespace Korvane::JuceKorvaneLib::EqSpectrumMath
