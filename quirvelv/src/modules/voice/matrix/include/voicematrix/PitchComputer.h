#pragma once
// Per-oscillator pitch offsets, one inside every oscillator slot. The slot
// adds offsets A (unison spread x position), B (vibrato) and C (detune) and
// the tuning offset to its base note before quantisation and the frequency
// conversion; it reads the pitch-dirty flag to know when to recompute.

#include <cstdint>

#include "mapping/Mappings.h"
#include "voicematrix/BaseModule.h"

namespace Korvane::quirvel_main {

struct PitchComputerParams
{
    enum : int {
        kPitchMod = 0,      // linear -60..60 semitones
        kPitchOffset = 1,   // linear -60..60 semitones
        kScale = 2,         // scale index (raw x 11 + 5) >> 16
        kUnisonSpread = 3,  // two-part curve, 0.001..12 semitones
        kUnisonPosition = 4,// raw - 128
        kVibratoSignal = 5, // linear -1..1
        kVibratoAmount = 6, // 0..1
        kVibratoDepth = 7,  // linear 0.1..12 semitones
        kDetune = 8,        // linear -0.03..0.03 semitones
        kCount = 9,
    };
    // Descriptors with the ranges and defaults above (defaults 32766 for
    // inputs 0, 1, 5 and 8, 128 for input 4).
    static const fw_dsp::MappedParam* Descriptors() noexcept;

    // Raw value of a detune in semitones: inverse mapping x 65532, truncated.
    static std::uint16_t DetuneRaw(float semitones) noexcept;
};

class PitchComputer : public fw_dsp::BaseModule<0, 0, 0, 9, float>, public PitchComputerParams
{
public:
    PitchComputer() noexcept;
    explicit PitchComputer(const fw_dsp::MappedParam* descriptors) noexcept;

    void InitParams() noexcept override;
    void ApplyParams() noexcept override;

    // Sum of the two tuning inputs, semitones.
    float TuningOffset() const noexcept { return pitchMod_ + pitchOffset_; }
    int ScaleIndex() const noexcept { return scaleIndex_; }
    bool Quantise() const noexcept { return scaleIndex_ != 0; }
    float UnisonSpread() const noexcept { return spread_; }
    int UnisonPosition() const noexcept { return position_; }
    float OffsetA() const noexcept { return spread_ * static_cast<float>(position_); }
    float OffsetB() const noexcept { return vibratoSignal_ * vibratoAmount_ * vibratoDepth_; }
    float OffsetC() const noexcept { return detune_; }

    bool PitchDirty() const noexcept { return pitchDirty_; }
    void ClearPitchDirty() noexcept { pitchDirty_ = false; }

private:
    void Recompute(bool all) noexcept;

    float pitchMod_ = 0.0f;
    float pitchOffset_ = 0.0f;
    int scaleIndex_ = 0;
    float spread_ = 0.0f;
    int position_ = 0;
    float vibratoSignal_ = 0.0f;
    float vibratoAmount_ = 0.0f;
    float vibratoDepth_ = 0.0f;
    float detune_ = 0.0f;
    bool pitchDirty_ = true;
};

} // namespace Korvane::quirvel_main
