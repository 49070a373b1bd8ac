// Descriptor rows of the processing modes and their registration.
#include "oscprocessing/ProcessingModes.h"

#include "mapping/ShippedMappings.h"

namespace Korvane::quirvel_main {

namespace {

namespace sm = fw_dsp::shipped;
using fw_dsp::MakeParamRange;
using fw_dsp::MappedParam;
using fw_dsp::ParamRange;

// Some rows use this range for a value the kernel reads raw, where it has no effect: at raw 32768
// SurgeonFilter takes 32768 >> 14 = 2 (highpass) and PhaserFilter 3 x 2 + 2 = 8 sections.
constexpr ParamRange kRangeUnit = MakeParamRange(0.0f, 1.0f);
constexpr ParamRange kRange0To3 = MakeParamRange(0.0f, 3.0f);
constexpr ParamRange kRange0To10 = MakeParamRange(0.0f, 10.0f);
constexpr ParamRange kRange0To20 = MakeParamRange(0.0f, 20.0f);
// SurgeonFilter and PhaserFilter start their smoothers at a literal 20 Hz, so a new lower bound
// has to be changed there too.
constexpr ParamRange kRange20To20000 = MakeParamRange(20.0f, 20000.0f);
constexpr ParamRange kRangeQ = MakeParamRange(0.5f, 15.0f);
// Octaves either side of the centre: width 1 at 1000 Hz puts the lowpass edge at 500 Hz and the
// highpass edge at 2000 Hz.
constexpr ParamRange kRangeNotchWidth = MakeParamRange(0.1f, 1.0f);
// The bandpass reads the same raw Param2 through this range: width 4 at 1000 Hz passes 62.5 to
// 16000 Hz.
constexpr ParamRange kRangeBandWidth = MakeParamRange(1.4f, 4.0f);
// The lower bound also fixes the comb's longest delay, 96000 / 24 = 4000 samples plus a small
// margin, so lowering it needs a longer line.
constexpr ParamRange kRangeCombTune = MakeParamRange(24.0f, 2000.0f);
constexpr ParamRange kRangeCombFeedback = MakeParamRange(0.0f, 0.99f);
// Runs downwards, so raw 0 is the highest cutoff and thus the least damping.
constexpr ParamRange kRangeCombDamping = MakeParamRange(22000.0f, 500.0f);
// The allpass chain has unit gain at all frequencies, so this value is the loop gain and must stay
// below 1. Compensation falls from about 0.533 at 0 to 0.194 at 0.975.
constexpr ParamRange kRangePhaserFeedback = MakeParamRange(0.0f, 0.975f);
constexpr ParamRange kRangeDestroyBits = MakeParamRange(16.0f, 1.36f);
constexpr ParamRange kRangeAudioInBits = MakeParamRange(16.0f, 5.0f);
constexpr ParamRange kRangeGainDb = MakeParamRange(-12.0f, 12.0f);

// Phase-modulation shape, index, ring amount.
const MappedParam kFMRMRows[3] = {
    {&sm::kLinear, &kRange0To3, 0},
    {&sm::kLinear, &kRange0To10, 0},
    {&sm::kLinear, &kRangeUnit, 0},
};
// Drive, decimation amount, bit depth.
const MappedParam kDestroyRows[3] = {
    {&sm::kLinear, &kRange0To20, 0},
    {&sm::kExpMapping_3, &kRangeUnit, 0},
    {&sm::kExpMapping_m4, &kRangeDestroyBits, 0},
};
// Centre, width (notch), response, width (bandpass).
const MappedParam kSurgeonRows[4] = {
    {&sm::kExpMapping_7_1, &kRange20To20000, 0},
    {&sm::kLinear, &kRangeNotchWidth, 0},
    {&sm::kLinear, &kRangeUnit, 0},
    {&sm::kLinear, &kRangeBandWidth, 0},
};
// Cutoff, resonance, filter selection (raw).
const MappedParam kMultiModeRows[3] = {
    {&sm::kExpMapping_6, &kRange20To20000, 0},
    {&sm::kExpMapping_5, &kRangeQ, 0},
    {&sm::kLinear, &kRangeUnit, 0},
};
// Base frequency, feedback, damping, variant, dispersion.
const MappedParam kCombRows[5] = {
    {&sm::kExpMapping_6, &kRangeCombTune, 0},
    {&sm::kExpMapping_m4_5, &kRangeCombFeedback, 0},
    {&sm::kExpMapping_m3, &kRangeCombDamping, 0},
    {&sm::kLinear, &kRangeUnit, 0},
    {&sm::kLinear, &kRangeUnit, 0},
};
// Allpass frequency, feedback, section count (raw).
const MappedParam kPhaserRows[3] = {
    {&sm::kExpMapping_7_1, &kRange20To20000, 0},
    {&sm::kLinear, &kRangePhaserFeedback, 0},
    {&sm::kLinear, &kRangeUnit, 0},
};
// Drive / path, decimation amount, bit depth.
const MappedParam kAudioInRows[3] = {
    {&sm::kLinear, &kRange0To20, 0},
    {&sm::kExpMapping_3, &kRangeUnit, 0},
    {&sm::kExpMapping_m4, &kRangeAudioInBits, 0},
};
// Gain in dB, boost switch.
const MappedParam kAudioInGainRows[2] = {
    {&sm::kLinear, &kRangeGainDb, 0},
    {&sm::kLinear, &kRangeUnit, 0},
};

}  // namespace

// The tables have static storage: callers may keep the pointer and must not free it. It carries no
// row count.
const fw_dsp::MappedParam* ProcessingModeDescriptors(OscModeId id) noexcept
{
    switch (id) {
    case OscModeId::FMRM: return kFMRMRows;
    case OscModeId::Destroy: return kDestroyRows;
    case OscModeId::SurgeonFilter: return kSurgeonRows;
    case OscModeId::MultiModeFilter: return kMultiModeRows;
    case OscModeId::CombFilter: return kCombRows;
    case OscModeId::PhaserFilter: return kPhaserRows;
    case OscModeId::AudioIn: return kAudioInRows;
    default: return nullptr;
    }
}

// Separate from the switch above, where OscModeId::AudioIn yields the drive, decimation and bit
// depth rows instead.
const fw_dsp::MappedParam* AudioInGainDescriptors() noexcept { return kAudioInGainRows; }

// Keep 32 and 96000 in step with the kernels, which hard-code them in their smoothers and in
// constants such as kPiOverVoiceRate; another rate here would detune the filters.
void RegisterProcessingOscModes(OscModeRegistry& registry)
{
    registry.Register(OscModeId::FMRM, MakeOscModeFactory<QuirvFMRM<32, 96000>>(kFMRMRows));
    registry.Register(OscModeId::Destroy, MakeOscModeFactory<QuirvDestroy<32, 96000>>(kDestroyRows));
    // This table needs its fourth row, since Width() indexes row 3 in bandpass response.
    registry.Register(OscModeId::SurgeonFilter,
                      MakeOscModeFactory<QuirvSurgeonFilter<32, 96000>>(kSurgeonRows));
    registry.Register(OscModeId::MultiModeFilter,
                      MakeOscModeFactory<QuirvMultiModeFilter<32, 96000>>(kMultiModeRows));
    registry.Register(OscModeId::CombFilter, MakeOscModeFactory<QuirvCombFilter<32, 96000>>(kCombRows));
    registry.Register(OscModeId::PhaserFilter,
                      MakeOscModeFactory<QuirvPhaserFilter<32, 96000>>(kPhaserRows));
    registry.Register(OscModeId::AudioIn, MakeOscModeFactory<QuirvAudioIn<32, 96000>>(kAudioInRows));
}

// Instantiated here so the whole of every kernel is compiled with the library.
template class QuirvFMRM<32, 96000>;
template class QuirvMultiModeFilter<32, 96000>;
template class QuirvSurgeonFilter<32, 96000>;
template class QuirvCombFilter<32, 96000>;
template class QuirvPhaserFilter<32, 96000>;
template class QuirvDestroy<32, 96000>;
template class QuirvAudioIn<32, 96000>;
// The engine's gain stage, which is not registered as a slot mode above.
template class AudioIn<32>;

}  // namespace Korvane::quirvel_main
