/*
 * Turns notes into per-sample phase steps and renders a grain oscillator, both from lookup tables
 * filled once at load. EngineNoteFrequency multiplies a semitone entry by a fine entry. Render
 * ramps four controls across the block, calls GrainValue for each sample and corrects the jump
 * where the carrier wraps. Its phases, ramp ends and one pending sample stay in the object, so
 * successive blocks must be rendered in order.
 */
#include "oscslot/EnginePitch.h"

#include <cmath>

namespace Korvane::modeled {

namespace {

EnginePitchTables BuildTables() noexcept
{
    EnginePitchTables t{};
    // Computed in double and rounded once to float, so every entry is the
    // float nearest to its exact value.
    for (int i = 0; i < 256; ++i)
        t.coarse[static_cast<std::size_t>(i)] = static_cast<float>(std::exp2((i - 128) / 12.0));
    for (int j = 0; j < 256; ++j)
        t.fine[static_cast<std::size_t>(j)] = static_cast<float>(std::exp2(j / 3072.0));
    const double twoPi = 6.283185307179586476925286766559;
    // Entries past 1023 repeat the start of the period, so SineAt can read index i + 1 without
    // wrapping, even when adding 1024 to a tiny negative value rounds to exactly 1024.
    for (int k = 0; k < 1281; ++k)
        t.sine[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(twoPi * k / 1024.0));
    return t;
}

// Built while the module loads, before any engine can run.
const EnginePitchTables gTables = BuildTables();

// The sine table at 1024 x (p - its integer part), linearly interpolated.
inline float SineAt(float p) noexcept
{
    const float frac = p - std::trunc(p);
    float index = 1024.0f * frac;
    if (index < 0.0f)
        index += 1024.0f;  // a negative phase wraps into the period
    const int i = static_cast<int>(index);
    const float r = index - static_cast<float>(i);
    const float a = gTables.sine[static_cast<std::size_t>(i)];
    const float b = gTables.sine[static_cast<std::size_t>(i + 1)];
    return a + (b - a) * r;
}

}  // namespace

const EnginePitchTables& GetEnginePitchTables() noexcept { return gTables; }

float EngineNoteFrequency(float note) noexcept
{
    float x = note - 9.0f;
    if (!(x >= -128.0f))
        x = -128.0f;  // also a note that is not a number
    if (x > 127.0f)
        x = 127.0f;
    x = x + 128.0f;
    const int i = static_cast<int>(x);
    // The whole part picks a semitone and the rest is cut down to 1/256 semitone. Note 69 gives x
    // = 188, a coarse entry of 2^5 and a result of 32 x 0.00028645832 = 0.0091667, or 440/48000.
    const int j = static_cast<int>((x - static_cast<float>(i)) * 256.0f);
    return gTables.fine[static_cast<std::size_t>(j)] * gTables.coarse[static_cast<std::size_t>(i)] * 0.00028645832f;
}

float FormantGrainOscillator::GrainValue(float a, float b, float s, float k) noexcept
{
    const float x = 3.0f * s;
    const int i = static_cast<int>(x);
    const float r = x - static_cast<float>(i);
    const float y = 1.0f - r;
    // In the first two thirds of the shape range w starts at 0.75, where window + 1 is 0, so the
    // grain fades in from silence. In the last third it starts at 0.25, the window's peak, and
    // only falls.
    float w;
    if (i == 0) {
        w = std::fmin((1.0f + 15.0f * y * y * y) * a, 1.0f) + 0.75f;
    } else if (i == 1) {
        const float c = 0.499f * y * y * y + 0.001f;
        if (a < c)
            w = 0.75f + 0.5f * a / c;
        else
            w = 1.25f + 0.5f * (a - c) / (1.0f - c);
    } else {
        w = std::fmin((0.5f + 14.5f * r * r * r) * a + 0.25f, 0.75f);
    }
    const float window = SineAt(w);
    const float formant = SineAt(b);
    return (formant + k) * (window + 1.0f) * 0.25f / (k + 1.0f);
}

void FormantGrainOscillator::Render(float f0, float f1, float shape, float bleedTarget, float* out,
                                    std::size_t n) noexcept
{
    if (n == 0)
        return;
    f0 = std::fmin(f0, 0.125f);
    f1 = std::fmin(f1, 0.25f);
    const float count = static_cast<float>(n);
    const float dF0 = (f0 - carrierFrequency) / count;
    const float dF1 = (f1 - formantFrequency) / count;
    const float dShape = (shape - carrierShape) / count;
    const float dBleed = (bleedTarget - bleed) / count;

    float F0 = carrierFrequency;
    float F1 = formantFrequency;
    float s = carrierShape;
    float k = bleed;
    float cp = carrierPhase;
    float fp = formantPhase;
    float next = nextSample;

    for (std::size_t i = 0; i < n; ++i) {
        float thisSample = next;
        next = 0.0f;
        F0 += dF0;
        F1 += dF1;
        cp += F0;
        if (cp >= 1.0f) {
            cp -= 1.0f;
            // t is how far past the wrap this sample lies, as a fraction of a sample: F0 = 0.1 and
            // cp = 0.05 give t = 0.5. The step d from the old grain's end to the new one's start
            // is smoothed over the samples on both sides, which the one-sample output delay makes
            // possible.
            const float t = cp / F0;
            const float u = 1.0f - t;
            const float after = GrainValue(0.0f, 0.0f, s + dShape, k + dBleed);
            const float before = GrainValue(1.0f, fp + u * F1, s + u * dShape, k + u * dBleed);
            const float d = after - before;
            thisSample += d * t * t / 2.0f;
            next = -d * u * u / 2.0f;
            fp = t * F1;
        } else {
            fp += F1;
            if (fp >= 1.0f)
                fp -= 1.0f;
        }
        s += dShape;
        k += dBleed;
        next += GrainValue(cp, fp, s, k);
        out[i] = thisSample;
    }

    carrierFrequency = F0;
    formantFrequency = F1;
    carrierShape = s;
    bleed = k;
    carrierPhase = cp;
    formantPhase = fp;
    nextSample = next;
}

}  // namespace Korvane::modeled
