#include "voicematrix/VibratoGenerator.h"

namespace Korvane::quirvel_main {

namespace {
// Raw input normalisation of the LFO family: r x 0x4001 x 2^-30 (r / 65532).
constexpr float kRawToUnit = 1.5259720e-05f;

inline float Frac(float x) noexcept { return x - static_cast<float>(static_cast<int>(x)); }
} // namespace

VibratoGenerator<3000>::VibratoGenerator() noexcept
    : triangle_(1e-12f, {0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, -1.0f}, {1.0f, 0.0f})
{
}

VibratoGenerator<3000>::VibratoGenerator(const fw_dsp::MappedParam* descriptors) noexcept
    : BaseModule(descriptors), triangle_(1e-12f, {0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, -1.0f}, {1.0f, 0.0f})
{
}

void VibratoGenerator<3000>::ResetPhase() noexcept
{
    phase_ = offset_;
    previous_ = offset_ - increment_;
    if (previous_ < 0.0f)
        previous_ += 1.0f;
}

void VibratoGenerator<3000>::InitParams() noexcept
{
    offset_ = static_cast<float>(params_[kPhaseOffset]) * kRawToUnit;
    ResetPhase();
}

void VibratoGenerator<3000>::Clear() noexcept { ResetPhase(); }

void VibratoGenerator<3000>::ApplyParams() noexcept
{
    if (!changed_[kRate])
        return;
    rate_ = static_cast<float>(params_[kRate]) * kRawToUnit * 9.7f + 0.3f;
    increment_ = rate_ / 3000.0f;
}

float VibratoGenerator<3000>::Tick() noexcept
{
    output_ = triangle_.Lookup(phase_);
    previous_ = phase_;
    phase_ = Frac(phase_ + increment_);
    return output_;
}

std::uint16_t VibratoGenerator<3000>::OutputRaw() const noexcept
{
    float v = output_;
    if (!(v > -1.0f))
        v = -1.0f;
    if (v > 1.0f)
        v = 1.0f;
    return static_cast<std::uint16_t>((v + 1.0f) * 32766.0f);
}

} // namespace Korvane::quirvel_main
