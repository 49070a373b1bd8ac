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
#include "voicesupport/VoiceSupport.h"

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

// Glide of three controls toward their targets, once per block, with the
// voice's three-value follower: d = g - c; c += max(0.1, min(1, 2|d|)^2 x
// 0.25) x d. At least a tenth of the remaining distance is covered per
// block, a quarter for jumps of 0.5 or more.
class ParamGlide3 {
public:
    static constexpr int kCount = 3;

    static float Step(float c, float g) noexcept
    {
        float state[4] = {0.0f, c, 0.0f, 0.0f};
        const float target[4] = {0.0f, g, 0.0f, 0.0f};
        quirvel_main::FollowThree(state, target);
        return state[1];
    }

    void SetTarget(int i, float g) noexcept { target[i + 1] = g; }
    // Value and target both `v` (no glide).
    void Jump(int i, float v) noexcept { value[i + 1] = target[i + 1] = v; }
    void Next() noexcept { quirvel_main::FollowThree(value, target); }
    float Get(int i) const noexcept { return value[i + 1]; }

    // Entry 0 is the follower's value that follows at once; the three
    // controls are entries 1 to 3.
    float value[kCount + 1] = {};
    float target[kCount + 1] = {};
};

}  // namespace Korvane::fw_dsp
