// Kernel frame of the modes whose core renders 16-bit (Q15) blocks at
// 96 kHz: the kernel owns its core, forwards the trigger to it and converts
// each rendered block to float. The buffered variant also remembers the
// slot's work buffer for a core that lays its delay lines out in it.
#pragma once

#include <cstdint>

#include "oscmodelled/ModeledEngine.h"
#include "oscslot/OscModule.h"

namespace Korvane::fw_dsp {

template <int Block, int Rate, class Core>
class Q15CoreKernel : public OscModule<Block, Rate, 3> {
public:
    explicit Q15CoreKernel(const MappedParam* descriptors, float outputGain) noexcept
        : OscModule<Block, Rate, 3>(descriptors, outputGain)
    {
    }

    void Trigger(bool on) noexcept override { core.Trigger(on); }
    void Render(const float*, float* out) noexcept override
    {
        std::int16_t s[Block];
        core.Render(s);
        modeled::ConvertQ15ToFloat<Block>(s, out);
    }

    Core core;

protected:
    // Each changed parameter goes to the core's setter of the same number.
    void ForwardChangedParams() noexcept
    {
        if (this->IsParamChanged(0))
            core.SetParam1(this->params_[0]);
        if (this->IsParamChanged(1))
            core.SetParam2(this->params_[1]);
        if (this->IsParamChanged(2))
            core.SetParam3(this->params_[2]);
    }
};

template <int Block, int Rate, class Core>
class BufferedQ15CoreKernel : public Q15CoreKernel<Block, Rate, Core> {
public:
    using Q15CoreKernel<Block, Rate, Core>::Q15CoreKernel;

    // Remembered for the core's next set-up; no buffer means no bytes.
    void SetBuffer(void* buffer, std::uint32_t bytes) noexcept override
    {
        buffer_ = buffer;
        bytes_ = buffer != nullptr ? bytes : 0;
    }

protected:
    void* buffer_ = nullptr;
    std::uint32_t bytes_ = 0;
};

}  // namespace Korvane::fw_dsp
