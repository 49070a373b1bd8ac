#pragma once
// Single-precision value smoothers of the voice engine: the kernels'
// smoothers of the frame (framework/KernelSmoothers.h) in their default, the
// voice's rules. Rate and Block fix the time base: one step lasts
// Block / Rate seconds.
//
//   SmootherSRL    slew-rate limiter (largest change per step)
//   SmootherLPF    one-pole low-pass that snaps onto its target
//
// The linear 32-step interpolator is the frame's SmootherInterp
// (framework/Smoothers.h); InterpBlock below is its one-block form.

#include <cstdint>

#include "framework/KernelSmoothers.h"

namespace Korvane::fw_dsp {

// One block of 32 values of a 32-step linear interpolator: a running ramp is
// laid out across the block (value k = current + increment x (k + 1)) and
// then holds; a settled one repeats its target. Works on any interpolator
// with the fields target, current, counter and increment.
template <class Interp>
inline void InterpBlock(Interp& s, float (&out)[32]) noexcept
{
    if (static_cast<std::uint32_t>(s.counter) < 31u) {
        for (int k = 0; k < 32; ++k)
            out[k] = s.current + s.increment * static_cast<float>(k + 1);
        s.counter += 32;
    } else {
        for (int k = 0; k < 32; ++k)
            out[k] = s.target;
    }
    s.current = out[31];
}

}  // namespace Korvane::fw_dsp
