// Per-oscillator pitch contributions: the pitch modulation that the slot may
// quantise to a scale, and the unison spread, vibrato and detune offsets that
// it adds to the base note.
#pragma once

#include <cstdint>

#include "oscslot/BaseModule.h"

namespace Korvane::quirvel_main {

struct PitchComputerParams {
    enum : int {
        kPitchMod = 0,
        kPitchOffset = 1,
        kScale = 2,
        kUnisonSpread = 3,
        kUnisonPosition = 4,
        kVibratoSignal = 5,
        kVibratoAmount = 6,
        kVibratoDepth = 7,
        kDetune = 8,
        kCount = 9
    };
};

class PitchComputer : public fw_dsp::BaseModule<0, 0, 0, 9, float>, public PitchComputerParams {
public:
    PitchComputer() noexcept = default;

    // Recomputes the values of the flagged inputs; any flagged input makes
    // the pitch dirty. The owner clears the flags.
    void ApplyParams() noexcept override;

    float baseNote = 0.0f;       // glided note of the voice, written by the pitch engine
    float tuningOffset = 0.0f;   // inputs 0 + 1, semitones; the value a scale may quantise
    std::uint16_t scaleIndex = 0;
    bool quantise = false;
    float offsetA = 0.0f;        // unison spread x position
    float offsetB = 0.0f;        // vibrato signal x amount x depth
    float offsetC = 0.0f;        // detune
    bool pitchDirty = false;
    float noteOut = 0.0f;
    float frequencyOut = 0.0f;

    // Plain values of the inputs the offsets are built from.
    float pitchMod = 0.0f;
    float pitchOffset = 0.0f;
    float unisonSpread = 0.0f;
    std::int32_t unisonPosition = 0;
    float vibratoSignal = 0.0f;
    float vibratoAmount = 0.0f;
    float vibratoDepth = 0.0f;
};

}  // namespace Korvane::quirvel_main
