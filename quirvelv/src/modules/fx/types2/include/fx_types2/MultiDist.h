// Stereo waveshaper with six transfer units, a level-gated drive, automatic
// loudness compensation per unit, a bipolar tone control made of two
// tri-mode filters (before or after the shaper), an optional fixed 6 kHz
// low-pass, an output gain and a dry/wet mix. QuirvMultiDist adds six
// presets (unit, resonance, filter position).
#pragma once

#include <cstdint>

#include "mapping/FastExp.h"
#include "fx/common/BaseModule.h"
#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types2/DistoUnits.h"
#include "fx_types2/TriModeFilter.h"

namespace Korvane::fw_dsp {

struct MultiDistParams {
    enum : int {
        kDrive = 0,
        kTone = 1,
        kDryWet = 2,
        kUnit = 3,
        kOutputGain = 4,
        kResonance = 5,
        kFilterPosition = 6,
        kExtraLowPass = 7,
        kPreset = 8,
    };
};

// 20 log10(x) for x > 0 from the float's exponent and a cubic on its
// mantissa (x <= 0 or NaN gives the value of the smallest normal float).
float FastDb(float x) noexcept;

// 10^(db / 20) through the fast base-2 exponential (db x log2(10) / 20).
inline float DbToGain(float db) noexcept { return FastExp2(db * 0.1660964f); }

template <int Block, int Rate, int N, int Variant>
class MultiDist;

template <>
class MultiDist<16, 48000, 9, 1> : public FXModule<16, 48000, 9>, public MultiDistParams {
public:
    using Filter = TriModeFilter<16, 48000, 4, 1>;
    static constexpr int kUnitCount = 6;

    // Takes its two 16-float gain buffers from `engineArena`. The filter rows
    // default to the distortion's own tone-filter rows.
    MultiDist(const MappedParam* parameterRows, quirvel_fx::IAllocator& engineArena,
              const MappedParam* lowPassRows = nullptr, const MappedParam* highPassRows = nullptr);

    void Init() override;
    void Reset() override;
    void Process(float* const* inputs, float* const* outputs) override;
    void ProcessParams() override;

    const multi_dist_utils::IDisto& UnitAt(int i) const noexcept;

    // --- state ---
    Filter filterA;  // low-pass tone filter
    Filter filterB;  // high-pass tone filter
    multi_dist_utils::DistoWaveShaper waveShaper;
    multi_dist_utils::DistoSoftClip softClip;
    multi_dist_utils::DistoGermanium germanium;
    multi_dist_utils::DistoDualFold dualFold;
    multi_dist_utils::DistoClimb climb;
    multi_dist_utils::DistoTape tape;

    int unit = 0;
    float tonePrevious = 0.0f;
    float outputGainLin = 1.0f;
    bool filtersAfter = false;
    bool extraLowPass = false;
    float lpState[2][2] = {};  // fixed 6 kHz low-pass, s1/s2 per channel

    // level gate
    float env = 0.0f;
    float gate = 0.0f;          // E
    float gatePrevious = 0.0f;  // E of the previous block
    float gateSensitivity = 3160.7129f;
    float gateAttack = 0.0f;
    float gateRelease = 0.0f;
    float gateScale = 1.0f;

    // drive ramp
    float driveCurrent = 0.0f;
    float driveTarget = 0.0f;
    float driveStep = 0.0f;
    bool driveRamping = false;
    float* driveGains = nullptr;  // 16
    float* compGains = nullptr;   // 16

    quirvel_fx::SmootherLPF<float, 48000, 1> mixSmoother{0.01f, 0.0f};
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

template <int Block, int Rate>
class QuirvMultiDist;

template <>
class QuirvMultiDist<16, 48000> : public QuirvFX<fw_dsp::MultiDist<16, 48000, 9, 1>> {
public:
    struct PresetRow {
        int unit;
        float q;
        std::uint16_t position;
    };
    static const PresetRow kPresets[6];

    explicit QuirvMultiDist(IAllocator& engineArena);

    // Defaults, flags, filter set-up, then -10.5 dB output, extra low-pass
    // off and the level gate constants.
    void Init() override;
    void ProcessParams() override;

protected:
    void ApplyFixedSettings() override;
};

using MultiDistFX = MacroQuirvFXModule<16, QuirvMultiDist<16, 48000>, fw_dsp::MacroParam<0, 0>, fw_dsp::MacroParam<1, 1>,
                                       fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 8>>;

}  // namespace Korvane::quirvel_fx
