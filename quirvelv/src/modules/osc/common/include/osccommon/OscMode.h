// Everything a mode implementation needs: the module interface and the
// kernel-to-mode adapter (IQuirvModule, QuirvMode), the kernel frames
// (fw_dsp::OscModule, fw_dsp::FilterModule), the raw-value conventions, the
// mode table, the stand-in for modes that are not built and the parameter
// glide of the saw-x, bass and harm kernels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "oscslot/IQuirvModule.h"
#include "oscslot/OscModule.h"
#include "osccommon/OscModeTable.h"

namespace Korvane::quirvel_main {

inline constexpr int kOscBlock = 32;
inline constexpr int kOscRate = 96000;
inline constexpr std::uint32_t kOscWorkBufferBytes = 16384;

// Kernel of the stand-in for a mode that is not built: writes a silent block.
// (The slot's own placeholder leaves the block it is given unchanged; a mode
// table cell must not, or a switch from a sounding type would repeat that
// type's last block for ever.)
template <int Block, int Rate>
class SilentQuirvKernel : public DefaultQuirvKernel<Block, Rate> {
public:
    void Render(const float*, float* out) noexcept override { std::fill(out, out + Block, 0.0f); }
};

template <int Block, int Rate>
class SilentQuirvModule : public QuirvMode<SilentQuirvKernel<Block, Rate>> {
};

}  // namespace Korvane::quirvel_main

namespace Korvane::fw_dsp {

// Glide of three controls toward their targets, once per block:
// d = g - c; c += max(0.1, min(1, 2|d|)^2 x 0.25) x d. At least a tenth of
// the remaining distance is covered per block, a quarter for jumps of 0.5
// or more.
class ParamGlide3 {
public:
    static constexpr int kCount = 3;

    static constexpr float Step(float c, float g) noexcept
    {
        const float d = g - c;
        const float a = std::min(2.0f * (d < 0.0f ? -d : d), 1.0f);
        return c + std::max(a * a * 0.25f, 0.1f) * d;
    }

    void SetTarget(int i, float g) noexcept { target[i] = g; }
    // Value and target both `v` (no glide).
    void Jump(int i, float v) noexcept { value[i] = target[i] = v; }
    void Next() noexcept
    {
        for (int i = 0; i < kCount; ++i)
            value[i] = Step(value[i], target[i]);
    }
    float Get(int i) const noexcept { return value[i]; }

    float value[kCount] = {};
    float target[kCount] = {};
};

}  // namespace Korvane::fw_dsp
