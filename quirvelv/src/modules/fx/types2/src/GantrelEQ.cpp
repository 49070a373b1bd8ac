/*
 * Runs stereo audio through a series of biquads: a shelf plus a companion peak at each end and one
 * peak in the middle. ProcessParams turns changed parameters into targets, moves the smoothers one
 * step and rebuilds the coefficients of the bands affected; Process then filters a block with
 * them. Two wrappers sit on top and write raw parameter values for the core to map, one from
 * presets and one from fixed settings. Raw values and their changed flags must be in place before
 * the core ProcessParams runs.
 */
#include "fx_types2/GantrelEQ.h"

#include "fx_types2/FlushDenormals.h"

#include <cmath>
#include <initializer_list>

#include "fx_types2/Types2Rows.h"

namespace Korvane::fw_dsp {

template <int Block, int Rate, int N>
GantrelEQ<Block, Rate, N>::GantrelEQ(const MappedParam* parameterRows) : FXModule<Block, Rate, N>(parameterRows)
{
}

template <int Block, int Rate, int N>
void GantrelEQ<Block, Rate, N>::ComputeLow() noexcept
{
    // Shape raises the shelf Q from 0.4 at 0 to 0.707 at 1.
    sections[kLowShelf].c = biquad_design::LowShelf(lowFreq, 0.307f * lowShape + 0.4f, lowGain);
    // The companion peak pulls against the shelf at the same frequency: shape 0.5 with +6 dB gives
    // -2.7 dB, and a negative shelf gain turns it into a boost.
    sections[kLowComp].c = biquad_design::Peak(lowFreq, 0.70710677f, -0.9f * lowShape * lowGain);
}

template <int Block, int Rate, int N>
void GantrelEQ<Block, Rate, N>::ComputeMid() noexcept
{
    sections[kMidPeak].c = biquad_design::Peak(midFreq, midQ, midGain);
}

template <int Block, int Rate, int N>
void GantrelEQ<Block, Rate, N>::ComputeHigh() noexcept
{
    sections[kHighShelf].c = biquad_design::HighShelf(highFreq, 0.307f * highShape + 0.4f, highGain);
    sections[kHighComp].c = biquad_design::Peak(highFreq, 0.70710677f, -0.9f * highShape * highGain);
}

template <int Block, int Rate, int N>
void GantrelEQ<Block, Rate, N>::ProcessParams()
{
    if (this->Changed(kLowGain))
        lowGain = this->Mapped(kLowGain);
    if (this->Changed(kHighGain))
        highGain = this->Mapped(kHighGain);
    if (this->Changed(kLowShape))
        lowShape = this->Mapped(kLowShape);
    if (this->Changed(kHighShape))
        highShape = this->Mapped(kHighShape);
    if (this->Changed(kLowFreq))
        lowFreqSmoother.SetTarget(this->Mapped(kLowFreq));
    if (this->Changed(kMidFreq))
        midFreqSmoother.SetTarget(this->Mapped(kMidFreq));
    if (this->Changed(kHighFreq))
        highFreqSmoother.SetTarget(this->Mapped(kHighFreq));
    if (this->Changed(kMidGain))
        midGainSmoother.SetTarget(this->Mapped(kMidGain));
    if (this->Changed(kMidQ))
        midQSmoother.SetTarget(this->Mapped(kMidQ));

    bool low = this->Changed(kLowGain) || this->Changed(kLowFreq) || this->Changed(kLowShape) || forceRecompute;
    bool mid = this->Changed(kMidGain) || this->Changed(kMidFreq) || this->Changed(kMidQ) || forceRecompute;
    bool high = this->Changed(kHighGain) || this->Changed(kHighFreq) || this->Changed(kHighShape) || forceRecompute;

    // Advances a smoother by one step per call while it is moving and reports whether its band
    // needs new coefficients. A forced pass steps settled smoothers too, so the plain values get
    // loaded after a Reset.
    auto step = [this](Smoother& s, float& value) {
        if (forceRecompute || !s.Settled()) {
            value = s.Next();
            return true;
        }
        return false;
    };
    // step() stands left of the || on purpose: the other way round, short-circuiting would skip
    // the smoother whenever the band was already marked.
    low = step(lowFreqSmoother, lowFreq) || low;
    mid = step(midFreqSmoother, midFreq) || mid;
    mid = step(midGainSmoother, midGain) || mid;
    mid = step(midQSmoother, midQ) || mid;
    high = step(highFreqSmoother, highFreq) || high;

    if (low)
        ComputeLow();
    if (mid)
        ComputeMid();
    if (high)
        ComputeHigh();
    forceRecompute = false;
}

template <int Block, int Rate, int N>
void GantrelEQ<Block, Rate, N>::Reset()
{
    for (auto& s : sections)
        s.Clear();
    // Snaps to the current parameter values instead of gliding from old ones. Coefficients are not
    // rebuilt here; the flag below leaves that to the next ProcessParams.
    lowFreqSmoother.Reset(this->Mapped(kLowFreq));
    midFreqSmoother.Reset(this->Mapped(kMidFreq));
    highFreqSmoother.Reset(this->Mapped(kHighFreq));
    midGainSmoother.Reset(this->Mapped(kMidGain));
    midQSmoother.Reset(this->Mapped(kMidQ));
    forceRecompute = true;
}

template <int Block, int Rate, int N>
void GantrelEQ<Block, Rate, N>::Process(float* const* inputs, float* const* outputs)
{
    const ScopedFlushDenormals flushDenormals;
    for (int c = 0; c < 2; ++c) {
        const float* in = inputs[c];
        float* out = outputs[c];
        for (int n = 0; n < Block; ++n) {
            float x = in[n];
            // Sections run in series, each feeding the next, with separate history per channel c.
            for (auto& s : sections)
                x = s.Run(c, x);
            out[n] = x;
        }
    }
}

// The template bodies live in this source file, so the parameter counts in use must be
// instantiated here.
template class GantrelEQ<16, 48000, 9>;
template class GantrelEQ<16, 48000, 10>;

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

using Q3 = QuirvBus3BandEQ<16, 48000>;
using QP = QuirvDravelEQ<16, 48000>;

const Q3::PresetRow Q3::kPresets[3] = {
    {150.0f, 0.1f, 650.0f, 0.3f, 3500.0f, 0.1f},
    {80.0f, 0.5f, 650.0f, 0.2f, 4800.0f, 0.5f},
    {500.0f, 0.4f, 1000.0f, 0.4f, 2000.0f, 0.4f},
};

Q3::QuirvBus3BandEQ() : QuirvFX(rows::kBus3BandEQ) {}

void Q3::ProcessParams()
{
    using Dsp = fw_dsp::GantrelEQ<16, 48000, 10>;
    const bool presetChanged = Changed(kPreset);
    if (presetChanged) {
        int index = Choice(kPreset, 3, 1);
        if (index > 2)
            index = 2;
        const PresetRow& row = kPresets[index];
        // Shapes and Q are stored as 0..1 fractions and bypass the row mapping: 0.1 becomes 6553.
        // Frequencies are plain values and go through RawFromPlain.
        auto direct = [](float v) { return static_cast<std::uint16_t>(std::trunc(v * 65532.0f)); };
        values[kLowFreq] = rows::RawFromPlain(this->rows[kLowFreq], row.lowFreq);
        values[kMidFreq] = rows::RawFromPlain(this->rows[kMidFreq], row.midFreq);
        values[kHighFreq] = rows::RawFromPlain(this->rows[kHighFreq], row.highFreq);
        values[kLowShape] = direct(row.lowShape);
        values[kMidQ] = direct(row.midQValue);
        values[kHighShape] = direct(row.highShape);
        for (int p : {int(kLowFreq), int(kMidFreq), int(kHighFreq), int(kLowShape), int(kMidQ), int(kHighShape)})
            changed[p] = 1;
    }
    Dsp::ProcessParams();
    // Reset has to follow ProcessParams, so the smoothers jump to the new preset and the old
    // filter tails are dropped.
    if (presetChanged)
        Dsp::Reset();
    // Cleared last, because the core reads the same flags, including those set by the preset.
    ClearChanged();
}

QP::QuirvDravelEQ() : QuirvFX(rows::kDravelEQ) {}

void QP::ApplyFixedSettings()
{
    // About a quarter of the raw range. With both shelf gains at 0 dB below, the shelves and their
    // companions stay flat and the mid peak does the shaping.
    values[kLowShape] = 16383;
    values[kHighShape] = 16383;
    values[kLowFreq] = rows::RawFromPlain(this->rows[kLowFreq], 90.0f);
    values[kHighFreq] = rows::RawFromPlain(this->rows[kHighFreq], 7500.0f);
    values[kLowGain] = rows::RawFromPlain(this->rows[kLowGain], 0.0f);
    values[kHighGain] = rows::RawFromPlain(this->rows[kHighGain], 0.0f);
    for (int p : {int(kLowShape), int(kHighShape), int(kLowFreq), int(kHighFreq), int(kLowGain), int(kHighGain)})
        changed[p] = 1;
}

void QP::Init()
{
    // The base Init comes first, so the fixed values are the last ones written.
    QuirvFX::Init();
    ApplyFixedSettings();
}

}  // namespace Korvane::quirvel_fx
