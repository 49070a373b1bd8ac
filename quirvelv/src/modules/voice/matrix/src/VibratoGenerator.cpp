/*
 * Turns the raw rate setting into a phase step and the generator's output into a 16-bit word. The
 * row table gives the rate its 0.3 to 10 range, which ApplyParams reads only when the rate is
 * flagged as changed. OutputRaw clamps and scales whatever Output returns.
 */
#include "voicematrix/VibratoGenerator.h"

#include <array>

#include "mapping/ShippedMappings.h"

namespace Korvane::quirvel_main {

namespace {
constexpr fw_dsp::ParamRange kVibratoRateRange = fw_dsp::MakeParamRange(0.3f, 10.0f);

constexpr auto kVibratoRows = [] {
    std::array<fw_dsp::MappedParam, VibratoParams::kCount> rows{};
    rows[VibratoParams::kRate] = fw_dsp::MappedParam{&fw_dsp::shipped::kLinear, &kVibratoRateRange, 0};
    return rows;
}();
} // namespace

const fw_dsp::MappedParam* VibratoParams::DefaultDescriptors() noexcept { return kVibratoRows.data(); }

VibratoGenerator<3000>::VibratoGenerator(const fw_dsp::MappedParam* descriptors) noexcept : Base(descriptors) {}

void VibratoGenerator<3000>::InitParams() noexcept
{
    wave_ = kTriangle;
    unipolar_ = false;
    ResetPhase();
}

void VibratoGenerator<3000>::ApplyParams() noexcept
{
    if (changed_[kRate] == 0)
        return;
    const fw_dsp::ParamRange* range = descriptors_ != nullptr ? descriptors_[kRate].range : nullptr;
    const float x = fw_dsp::RawToUnit(params_[kRate]);
    freeRate_ = range != nullptr ? x * range->span + range->offset : x;
    // A rate of 3 gives a step of 0.001, so 1000 steps add up to 1.
    increment_ = freeRate_ * (1.0f / 3000.0f);
}

std::uint16_t VibratoGenerator<3000>::OutputRaw() const noexcept
{
    float v = Output();
    // The negated test also catches NaN, which would otherwise reach the integer cast. Afterwards
    // -1, 0 and 1 map to 0, 32766 and 65532.
    if (!(v > -1.0f))
        v = -1.0f;
    if (v > 1.0f)
        v = 1.0f;
    return static_cast<std::uint16_t>((v + 1.0f) * 32766.0f);
}

} // namespace Korvane::quirvel_main
