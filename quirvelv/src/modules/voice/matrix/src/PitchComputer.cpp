/*
 * Decodes raw pitch parameters into the scaled values kept in members. The constructors and
 * InitParams decode every parameter, while ApplyParams decodes those flagged in changed_; both
 * paths go through Recompute, which raises pitchDirty_ when anything was decoded. The constructors
 * load the defaults first because Recompute reads params_. Recompute repeats the table's ranges as
 * literals, so the two have to change together.
 */
#include "voicematrix/PitchComputer.h"

namespace Korvane::quirvel_main {

namespace {

using fw_dsp::MappedParam;
using fw_dsp::ParamRange;

constexpr ParamRange kTuneRange = fw_dsp::MakeParamRange(-60.0f, 60.0f);
constexpr ParamRange kBipolarRange = fw_dsp::MakeParamRange(-1.0f, 1.0f);
constexpr ParamRange kDepthRange = fw_dsp::MakeParamRange(0.1f, 12.0f);
constexpr ParamRange kDetuneRange = fw_dsp::MakeParamRange(-0.03f, 0.03f);
constexpr ParamRange kSpreadRange = fw_dsp::MakeParamRange(0.001f, 12.0f);
// The knee puts input 0.5 at 0.08325694 of the range, which is 0.08325694 * 11.999 + 0.001 = 1.0,
// so half the travel covers spreads up to 1 and the rest runs to 12.
constexpr fw_dsp::TwoPartMapping<fw_dsp::LinearMapping, fw_dsp::LinearMapping> kSpreadMapping{0.5f, 0.08325694f};

const MappedParam kPitchComputerDescriptors[9] = {
    MappedParam{&fw_dsp::kLinearMapping, &kTuneRange, 32766},
    MappedParam{&fw_dsp::kLinearMapping, &kTuneRange, 32766},
    MappedParam{},
    MappedParam{&kSpreadMapping, &kSpreadRange, 0},
    MappedParam{&fw_dsp::kLinearMapping, &fw_dsp::kUnitRange, 128},
    MappedParam{&fw_dsp::kLinearMapping, &kBipolarRange, 32766},
    MappedParam{},
    MappedParam{&fw_dsp::kLinearMapping, &kDepthRange, 0},
    MappedParam{&fw_dsp::kLinearMapping, &kDetuneRange, 32766},
};

} // namespace

const MappedParam* PitchComputerParams::Descriptors() noexcept { return kPitchComputerDescriptors; }

// Inverse of the kDetune decode in Recompute: 0 gives 0.5 * 65532 = 32766, the table's default,
// and values beyond +/-0.03 are clamped.
std::uint16_t PitchComputerParams::DetuneRaw(float semitones) noexcept
{
    double n = (static_cast<double>(semitones) + 0.03) / 0.06;
    // The negated test also sends NaN to 0, which keeps the integer cast below defined.
    if (!(n > 0.0))
        n = 0.0;
    if (n > 1.0)
        n = 1.0;
    return static_cast<std::uint16_t>(n * 65532.0);
}

PitchComputer::PitchComputer() noexcept : BaseModule(kPitchComputerDescriptors)
{
    LoadDefaultParams();
    Recompute(true);
}

PitchComputer::PitchComputer(const fw_dsp::MappedParam* descriptors) noexcept
    : BaseModule(descriptors != nullptr ? descriptors : kPitchComputerDescriptors)
{
    LoadDefaultParams();
    Recompute(true);
}

void PitchComputer::InitParams() noexcept { Recompute(true); }

void PitchComputer::ApplyParams() noexcept { Recompute(false); }

void PitchComputer::Recompute(bool all) noexcept
{
    bool any = false;
    // Asking has a side effect: each hit also sets any, which decides pitchDirty_ at the end.
    auto changed = [&](int i) {
        const bool c = all || changed_[i] != 0;
        any = any || c;
        return c;
    };
    if (changed(kPitchMod))
        pitchMod_ = FullScaleFraction(params_[kPitchMod]) * 120.0f - 60.0f;
    if (changed(kPitchOffset))
        pitchOffset_ = FullScaleFraction(params_[kPitchOffset]) * 120.0f - 60.0f;
    // Splits the 16-bit range into 11 steps; 65535 gives 10, so the index needs no clamp.
    if (changed(kScale))
        scaleIndex_ = static_cast<int>((static_cast<std::uint32_t>(params_[kScale]) * 11u + 5u) >> 16);
    if (changed(kUnisonSpread)) {
        const float x = FullScaleFraction(params_[kUnisonSpread]);
        float m;
        if (x < 0.5f)
            m = 0.08325694f * x / 0.5f;
        else
            m = 0.08325694f + 0.91674306f * (x - 0.5f) / 0.5f;
        spread_ = m * 11.999f + 0.001f;
    }
    // Removes the offset of 128 that TriggerMatrix adds, so 128 is the centre position 0.
    if (changed(kUnisonPosition))
        position_ = static_cast<int>(params_[kUnisonPosition]) - 128;
    if (changed(kVibratoSignal))
        vibratoSignal_ = FullScaleFraction(params_[kVibratoSignal]) * 2.0f - 1.0f;
    if (changed(kVibratoAmount))
        vibratoAmount_ = FullScaleFraction(params_[kVibratoAmount]);
    if (changed(kVibratoDepth))
        vibratoDepth_ = FullScaleFraction(params_[kVibratoDepth]) * 11.9f + 0.1f;
    if (changed(kDetune))
        detune_ = FullScaleFraction(params_[kDetune]) * 0.06f - 0.03f;
    if (any)
        pitchDirty_ = true;
}

} // namespace Korvane::quirvel_main
