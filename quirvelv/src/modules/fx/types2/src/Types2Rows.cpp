/*
 * Holds the parameter tables of the effects: each row joins a mapping curve, a plain-value range
 * and a starting raw value. A parameter's index is its position in the table, so rows must keep
 * the order the modules' index constants expect. RawFromPlain goes the other way, turning a plain
 * value into the raw number a module stores.
 */
#include "fx_types2/Types2Rows.h"

#include <cmath>

namespace Korvane::quirvel_fx::rows {

using fw_dsp::BipolarExpMapping;
using fw_dsp::ExponentialMapping;
using fw_dsp::MakeParamRange;
using fw_dsp::MappedParam;
using fw_dsp::ParamRange;

namespace {
constexpr const fw_dsp::IMapping* kLin = &fw_dsp::kLinearMapping;
constexpr const ParamRange* kUnit = &fw_dsp::kUnitRange;

// Rows take curves and ranges by address, so these stay namespace-scope constants; a temporary
// would not outlive the table's construction.
constexpr ExponentialMapping kExp2_5{2.5f};
constexpr ExponentialMapping kExp3{3.0f};
constexpr ExponentialMapping kExp4_6{4.6f};
constexpr ExponentialMapping kExp5{5.0f};
constexpr ExponentialMapping kExp6{6.0f};
constexpr ExponentialMapping kExp6_1{6.1f};
constexpr ExponentialMapping kExp7{7.0f};
constexpr ExponentialMapping kExp8_23{8.23f};
constexpr ExponentialMapping kExp9_75{9.75f};
constexpr BipolarExpMapping kBip_m2{-2.0f};
constexpr BipolarExpMapping kBip4_5{4.5f};

// reverb
constexpr ParamRange kRvDecay = MakeParamRange(0.0f, 0.925f);
constexpr ParamRange kRvDamp = MakeParamRange(0.0f, 0.9f);
constexpr ParamRange kRvLowCut = MakeParamRange(20.0f, 1500.0f);
constexpr ParamRange kRvPredelay = MakeParamRange(0.0f, 0.2f);
constexpr ParamRange kRvDepth = MakeParamRange(0.0f, 960.0f);
constexpr ParamRange kRvSize = MakeParamRange(0.1f, 1.5f);
constexpr ParamRange kRvHighCut = MakeParamRange(1000.0f, 10000.0f);
// delay
constexpr ParamRange kDlTime = MakeParamRange(2.0f, 1000.0f);
constexpr ParamRange kDlTempo = MakeParamRange(30.0f, 240.0f);
constexpr ParamRange kDlFeedback = MakeParamRange(0.0f, 0.99f);
constexpr ParamRange kDlLowCut = MakeParamRange(20.0f, 10000.0f);
constexpr ParamRange kDlHighCut = MakeParamRange(250.0f, 20000.0f);
constexpr ParamRange kDlSpread = MakeParamRange(0.0f, 0.2f);
constexpr ParamRange kDlOffset = MakeParamRange(-50.0f, 50.0f);
// distortion and its tone filters
constexpr ParamRange kMdDrive = MakeParamRange(0.0f, 48.0f);
constexpr ParamRange kMdOutGain = MakeParamRange(-24.0f, 6.0f);
// Shared by the distortion's resonance row and both tone filter tables, all with kExp5. MultiDist
// copies the raw resonance straight into the filters, so the three rows must stay alike.
constexpr ParamRange kQRange = MakeParamRange(0.5f, 15.0f);
// The top of this range is the open position for the low-pass, the bottom of the next one for the
// high-pass; the tone knob rests there at its middle.
constexpr ParamRange kToneLpCut = MakeParamRange(40.0f, 20000.0f);
constexpr ParamRange kToneHpCut = MakeParamRange(20.0f, 15000.0f);
// multiband compressor
constexpr ParamRange kMbLowX = MakeParamRange(30.0f, 3000.0f);
constexpr ParamRange kMbHighX = MakeParamRange(300.0f, 15000.0f);
// Used by both compressor tables, so a change here reaches both.
constexpr ParamRange kPm24 = MakeParamRange(-24.0f, 24.0f);
constexpr ParamRange kMbFolAtt = MakeParamRange(0.001f, 5.0f);
constexpr ParamRange kMbFolRel = MakeParamRange(4.0f, 10.0f);
constexpr ParamRange kMbSens = MakeParamRange(-24.0f, 100.0f);
constexpr ParamRange kCpBandGain = MakeParamRange(-10.0f, 10.0f);
constexpr ParamRange kCpTimeScale = MakeParamRange(0.1f, 10.0f);
constexpr ParamRange kCpDetTime = MakeParamRange(0.1f, 5000.0f);
constexpr ParamRange kCpAttFactor = MakeParamRange(0.2f, 50.0f);
constexpr ParamRange kCpRelFactor = MakeParamRange(0.1f, 20.0f);
constexpr ParamRange kCpThreshold = MakeParamRange(-80.0f, 0.0f);
constexpr ParamRange kCpRatio = MakeParamRange(0.25f, 101.0f);
constexpr ParamRange kCpKnee = MakeParamRange(0.0f, 20.0f);
// equalisers
constexpr ParamRange kEqGain = MakeParamRange(-15.0f, 6.0f);
constexpr ParamRange kEqFreq3 = MakeParamRange(20.0f, 20000.0f);
constexpr ParamRange kEqFreqPeak = MakeParamRange(30.0f, 15000.0f);
constexpr ParamRange kEqQ = MakeParamRange(0.1f, 12.0f);
// 0 dB lies 15 / 21 = 0.7143 of the way from -15 to 6, and 0.7143 of 65535 rounds to 46811.
// Recompute it if kEqGain changes.
constexpr std::uint16_t kEqZeroDb = 46811;

// The starting value is 0 unless given; in these tables only the equaliser gains give one.
constexpr MappedParam Row(const fw_dsp::IMapping* m, const ParamRange* r, std::uint16_t v = 0)
{
    return MappedParam(m, r, v);
}
constexpr MappedParam Unit() { return MappedParam(kLin, kUnit, 0); }
}  // namespace

const MappedParam kReverb[9] = {
    Row(kLin, &kRvDecay),         Row(kLin, &kRvDamp),      Unit(),
    Row(&kExp6, &kRvLowCut),      Row(&kExp3, &kRvPredelay), Row(kLin, &kRvDepth),
    Row(kLin, &kRvSize),          Row(&kExp6, &kRvHighCut), Unit(),
};

const MappedParam kDelay[14] = {
    Row(&kExp3, &kDlTime),     Unit(),                        Row(kLin, &kDlTempo),     Unit(),
    Row(kLin, &kDlFeedback),   Row(&kBip_m2, kUnit),          Row(&kExp6, &kDlLowCut),  Row(&kExp6, &kDlHighCut),
    Unit(),                    Row(kLin, &kDlSpread),         Unit(),                   Row(&kBip4_5, &kDlOffset),
    Unit(),                    Unit(),
};

const MappedParam kMultiDist[9] = {
    Row(kLin, &kMdDrive), Unit(), Unit(), Unit(), Row(kLin, &kMdOutGain), Row(&kExp5, &kQRange), Unit(), Unit(), Unit(),
};

// Both tables follow TriModeFilter's order of mode, cutoff, resonance and stages, and differ only
// in the cutoff range. The mode is not fixed here: MultiDist::Init makes one a low-pass and the
// other a high-pass.
const MappedParam kToneLowPass[4] = {Unit(), Row(&kExp6, &kToneLpCut), Row(&kExp5, &kQRange), Unit()};
const MappedParam kToneHighPass[4] = {Unit(), Row(&kExp6, &kToneHpCut), Row(&kExp5, &kQRange), Unit()};

const MappedParam kMultiBandComp[16] = {
    Unit(), Unit(), Row(kLin, &kMbLowX), Row(kLin, &kMbHighX), Row(kLin, &kPm24), Unit(), Unit(), Unit(),
    Unit(), Unit(), Row(kLin, &kMbFolAtt), Row(&kExp2_5, &kMbFolRel), Row(kLin, &kMbSens), Unit(), Unit(), Unit(),
};

const MappedParam kCompressorUpDown[15] = {
    Row(kLin, &kPm24),           Row(kLin, &kCpBandGain),       Row(kLin, &kPm24),
    Row(&kExp4_6, &kCpTimeScale), Row(kLin, &kCpDetTime),       Row(kLin, &kCpDetTime),
    Row(&kExp8_23, &kCpAttFactor), Row(&kExp6_1, &kCpRelFactor), Row(kLin, &kCpThreshold),
    Row(kLin, &kCpThreshold),    Row(&kExp9_75, &kCpRatio),     Row(&kExp9_75, &kCpRatio),
    Row(kLin, &kCpKnee),         Unit(),                        Unit(),
};

const MappedParam kBus3BandEQ[10] = {
    Row(kLin, &kEqGain, kEqZeroDb), Row(kLin, &kEqGain, kEqZeroDb), Row(kLin, &kEqGain, kEqZeroDb),
    Row(&kExp7, &kEqFreq3),         Row(&kExp7, &kEqFreq3),         Row(&kExp7, &kEqFreq3),
    Unit(),                         Row(&kExp5, &kEqQ),             Unit(),
    Unit(),
};

// The layout matches the first nine rows of kBus3BandEQ, but the frequencies run from 30 to 15000
// instead of 20 to 20000.
const MappedParam kDravelEQ[9] = {
    Row(kLin, &kEqGain, kEqZeroDb), Row(kLin, &kEqGain, kEqZeroDb), Row(kLin, &kEqGain, kEqZeroDb),
    Row(&kExp7, &kEqFreqPeak),      Row(&kExp7, &kEqFreqPeak),      Row(&kExp7, &kEqFreqPeak),
    Unit(),                         Row(&kExp5, &kEqQ),             Unit(),
};

// Inverts the row's mapping and scales by 65532, so normalised 1 gives the same top value
// MultiDist writes for an open cutoff. The fraction is cut off: -10.5 dB on -24 to 6 is 0.45, or
// 29489.4, stored as 29489. NaN and negative results become 0.
std::uint16_t RawFromPlain(const MappedParam& row, float plain) noexcept
{
    const float n = row.ToNormalized(plain);
    const float raw = n * 65532.0f;
    if (!(raw > 0.0f))
        return 0;
    if (raw >= 65535.0f)
        return 65535;
    return static_cast<std::uint16_t>(raw);
}

}  // namespace Korvane::quirvel_fx::rows
