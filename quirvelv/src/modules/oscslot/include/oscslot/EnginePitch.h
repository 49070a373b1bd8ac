// Numeric primitives of the modelled oscillator engines: the note-to-frequency
// conversion every engine render uses, and the formant grain oscillator of the
// grain engine.
#pragma once

#include <array>
#include <cstddef>

namespace Korvane::modeled {

// Constant tables, filled once while the module loads and read without locks
// by every thread afterwards.
struct EnginePitchTables {
    std::array<float, 256> coarse;  // 2^((i - 128) / 12)
    std::array<float, 256> fine;    // 2^(j / 3072): 1/256 semitone a step
    std::array<float, 1281> sine;   // sin(2 pi k / 1024), a period and a quarter plus one
};
const EnginePitchTables& GetEnginePitchTables() noexcept;

// Note in semitones (69 = 440 Hz) to a frequency as a fraction of 48,000 Hz,
// whatever rate the caller runs at. The semitone fraction is truncated to
// 1/256; notes are limited to -119 .. 136, and a note that is not a number
// gives the lowest frequency.
float EngineNoteFrequency(float note) noexcept;

// A stream of grains: every carrier period opens a window over a sine at the
// formant frequency; the step a new grain makes is smoothed by a two-sample
// polynomial correction, so the output is one sample late.
struct FormantGrainOscillator {
    float carrierPhase = 0.0f;
    float formantPhase = 0.0f;
    float nextSample = 0.0f;
    float carrierFrequency = 0.0f;
    float formantFrequency = 0.0f;
    float carrierShape = 0.0f;
    float bleed = 0.0f;

    // Zeroes the state.
    void Init() noexcept { *this = FormantGrainOscillator{}; }

    // Renders n samples; the four parameters move linearly from their stored
    // values to the targets over the block. Carrier frequency is limited to
    // 0.125 and formant frequency to 0.25 (cycles per sample).
    void Render(float carrier, float formant, float shape, float bleedTarget, float* out, std::size_t n) noexcept;

    // One grain sample at carrier phase a, formant phase b, shape s, bleed k.
    static float GrainValue(float a, float b, float s, float k) noexcept;
};

}  // namespace Korvane::modeled
