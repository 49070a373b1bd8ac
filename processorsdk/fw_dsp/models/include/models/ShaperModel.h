// Value model of one step shaper: a plain table of 65 signed 16-bit values.
#pragma once

#include <array>
#include <cstdint>

#include "models/IModel.h"

namespace Korvane::fw_dsp {

// Indexes of a shaper's model values (k = 0..15 is the step).
enum eShaperParams : std::uint16_t {
    kShaperLength = 0,
    kShaperStepAmp0 = 1,
    kShaperStepCurve0 = 17,
    kShaperStepState0 = 33,
    kShaperStepSlope0 = 49,
    kShaperParamCount = 65,
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_main {

class ShaperModel : public staff::app::model::IModel<fw_dsp::eShaperParams, float> {
public:
    static constexpr std::size_t kNumValues = fw_dsp::kShaperParamCount;
    // 1/32766 in single precision.
    static constexpr float kScale = 3.051944e-5f;

    ShaperModel() = default;
    ~ShaperModel() override = default;

    // Stores trunc(x * 32766); x is expected in -1..1. An index outside the
    // table is ignored.
    void Set(fw_dsp::eShaperParams index, float value) override;
    // The stored value / 32766; 0 outside the table.
    float Get(fw_dsp::eShaperParams index) override;

    // Zero until written.
    std::array<std::int16_t, kNumValues> values{};
    // Raised by the owner when a value changed; cleared by the constructor.
    std::uint8_t dirty = 0;
};

}  // namespace Korvane::quirvel_main
