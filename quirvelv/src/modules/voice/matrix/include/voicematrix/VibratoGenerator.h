#pragma once
// One free-running triangle LFO for the vibrato of all voices. Its rate is
// input 10 (0.3..10 Hz); the voice engine turns its output v (-1..1) into
// the raw value trunc((v + 1) x 32766) for every pitch computer.

#include <cstdint>

#include "voicematrix/BaseModule.h"
#include "voicematrix/PiecewiseLinearTable.h"

namespace Korvane::quirvel_main {

struct VibratoParams
{
    enum : int {
        kPhaseOffset = 5,
        kRate = 10,
        kCount = 11,
    };
};

template <int Rate>
class VibratoGenerator;

template <>
class VibratoGenerator<3000> : public fw_dsp::BaseModule<1, 1, 1, 11, float>, public VibratoParams
{
public:
    VibratoGenerator() noexcept;
    explicit VibratoGenerator(const fw_dsp::MappedParam* descriptors) noexcept;

    // Triangle, bipolar; phase = offset, previous phase = offset - increment.
    void InitParams() noexcept override;
    void Clear() noexcept override;
    // Reads the rate input only: rate = x x 9.7 + 0.3 Hz, increment = rate / 3000.
    void ApplyParams() noexcept override;
    // Output of the current phase, then one phase step.
    float Tick() noexcept;

    float Output() const noexcept { return output_; }
    float Phase() const noexcept { return phase_; }
    float PreviousPhase() const noexcept { return previous_; }
    float RateHz() const noexcept { return rate_; }
    float Increment() const noexcept { return increment_; }
    // Raw value of the output for the pitch computers' vibrato input.
    std::uint16_t OutputRaw() const noexcept;

private:
    void ResetPhase() noexcept;

    fw_dsp::PiecewiseLinearTable<4> triangle_;
    float rate_ = 1.0f;
    float increment_ = 1.0f / 3000.0f;
    float phase_ = 0.0f;
    float previous_ = 0.0f;
    float offset_ = 0.0f;
    float output_ = 0.0f;
};

} // namespace Korvane::quirvel_main
