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

// One block of 32 values of the voice's 32-step linear interpolator
// (SmootherInterp::ProcessBlock).
template <class Interp>
inline void InterpBlock(Interp& s, float (&out)[32]) noexcept
{
    s.ProcessBlock(out);
}

}  // namespace Korvane::fw_dsp
