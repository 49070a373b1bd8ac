// Equaliser core: five biquads per channel (low shelf, compensation peak at
// the low corner, mid peak, high shelf, compensation peak at the high
// corner). QuirvBus3BandEQ is the three-band equaliser with three presets;
// QuirvDravelEQ the single parametric peak with both shelves held flat.
#pragma once

#include <cstdint>

#include "fx/common/BaseModule.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types2/FXBiquad.h"

namespace Korvane::fw_dsp {

struct GantrelEQParams {
    enum : int {
        kLowGain = 0,
        kMidGain = 1,
        kHighGain = 2,
        kLowFreq = 3,
        kMidFreq = 4,
        kHighFreq = 5,
        kLowShape = 6,
        kMidQ = 7,
        kHighShape = 8,
        kPreset = 9,  // three-band type only
    };
};

template <int Block, int Rate, int N>
class GantrelEQ : public FXModule<Block, Rate, N>, public GantrelEQParams {
    static_assert(Block == 16 && Rate == 48000 && (N == 9 || N == 10), "built for 16-sample blocks at 48 kHz");

public:
    using Smoother = quirvel_fx::SmootherLPF<float, 48000, 16>;
    enum Section : int { kLowShelf = 0, kLowComp = 1, kMidPeak = 2, kHighShelf = 3, kHighComp = 4, kSections = 5 };

    explicit GantrelEQ(const MappedParam* parameterRows);

    void Init() override {}
    void Reset() override;
    void Process(float* const* inputs, float* const* outputs) override;
    // Also advances the five smoothers by one block.
    void ProcessParams() override;

    // --- state ---
    StereoBiquad sections[kSections];
    float lowGain = 0.0f, highGain = 0.0f, lowShape = 0.0f, highShape = 0.0f;
    float lowFreq = 20.0f, midFreq = 20.0f, highFreq = 20.0f, midGain = 0.0f, midQ = 0.1f;
    Smoother lowFreqSmoother{0.05f, 20.0f};
    Smoother midFreqSmoother{0.05f, 20.0f};
    Smoother highFreqSmoother{0.05f, 20.0f};
    Smoother midGainSmoother{0.01f, 0.0f};
    Smoother midQSmoother{0.01f, 0.1f};
    bool forceRecompute = true;

protected:
    void ComputeLow() noexcept;
    void ComputeMid() noexcept;
    void ComputeHigh() noexcept;
};

extern template class GantrelEQ<16, 48000, 9>;
extern template class GantrelEQ<16, 48000, 10>;

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

template <int Block, int Rate>
class QuirvBus3BandEQ;

template <>
class QuirvBus3BandEQ<16, 48000> : public QuirvFX<fw_dsp::GantrelEQ<16, 48000, 10>> {
public:
    struct PresetRow {
        float lowFreq, lowShape, midFreq, midQValue, highFreq, highShape;
    };
    static const PresetRow kPresets[3];

    QuirvBus3BandEQ();

    void ProcessParams() override;
};

template <int Block, int Rate>
class QuirvDravelEQ;

template <>
class QuirvDravelEQ<16, 48000> : public QuirvFX<fw_dsp::GantrelEQ<16, 48000, 9>> {
public:
    QuirvDravelEQ();

    // Defaults, flags, then both shelves flat (0 dB, 90 Hz and 7.5 kHz).
    void Init() override;

protected:
    void ApplyFixedSettings() override;
};

using Bus3BandEQFX = MacroQuirvFXModule<16, QuirvBus3BandEQ<16, 48000>, fw_dsp::MacroParam<0, 0>,
                                        fw_dsp::MacroParam<1, 1>, fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 9>>;
using DravelEQFX = MacroQuirvFXModule<16, QuirvDravelEQ<16, 48000>, fw_dsp::MacroParam<0, 4>, fw_dsp::MacroParam<1, 1>,
                                      fw_dsp::MacroParam<2, 7>>;

}  // namespace Korvane::quirvel_fx
