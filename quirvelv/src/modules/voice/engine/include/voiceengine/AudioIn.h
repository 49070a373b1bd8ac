// The voice engine's audio input module: two inputs (0: level, mapped to
// -12..+12 through its descriptor; 1: taken as it comes) and three gains.
// The frame multiplies the external input block by the first gain before
// handing it to the voices.
#pragma once

#include <cstdint>

#include "voicematrix/BaseModule.h"

namespace Korvane::quirvel_main {

template <int Block>
class AudioIn : public fw_dsp::BaseModule<1, 1, Block, 2, float> {
    using Base = fw_dsp::BaseModule<1, 1, Block, 2, float>;

public:
    explicit AudioIn(const fw_dsp::MappedParam* descriptors = nullptr) noexcept : Base(descriptors) {}

    void InitParams() noexcept override { ApplyParams(); }
    void ApplyParams() noexcept override
    {
        if (this->IsParamChanged(0))
            level_ = this->MappedParamValue(0);
        if (this->IsParamChanged(1))
            mode_ = this->GetParam(1);
    }

    float Gain(int i) const noexcept { return gains_[i]; }
    float Level() const noexcept { return level_; }
    std::uint16_t Mode() const noexcept { return mode_; }

private:
    float gains_[3] = {1.0f, 1.0f, 1.0f};
    float level_ = 0.0f;
    std::uint16_t mode_ = 0;
};

}  // namespace Korvane::quirvel_main
