// Single-precision smoothers of the effects, ticked once per sample (48 kHz)
// or once per block (3,000 Hz): the kernels' smoothers of the frame
// (framework/KernelSmoothers.h) in the effects' rules, built with their time
// and start value. Rate and Ticks fix the coefficient: one call stands for Ticks
// periods of Rate.
//   SmootherLPF: one-pole glide covering all but e^-5 of a step in `time`
//   seconds, snapping onto the target when a step falls below |target|*1e-12
//   or no longer changes the value.
//   SmootherSRL: slew-rate limiter crossing `range` in `time` seconds.
// The linear per-block ramp is fw_dsp::SmootherInterp<float,48000,16>
// (framework/Smoothers.h).
#pragma once

#include <cmath>
#include <cstring>

#include "framework/KernelSmoothers.h"
#include "framework/Smoothers.h"

namespace Korvane::quirvel_fx {

template <class T, int Rate, int Ticks>
class SmootherLPF final : public fw_dsp::SmootherLPF<T, Rate, Ticks, dsp::smoothing::EffectRules> {
public:
    explicit SmootherLPF(T timeSeconds = T(0.01), T initial = T(0)) noexcept
    {
        this->target = initial;
        this->current = initial;
        this->SetTime(timeSeconds);
    }

    bool Settled() const noexcept { return !(this->current < this->target || this->current > this->target); }
    // Whether a tick leaves it exactly as it is: the value is the target bit
    // for bit, both finite, with a finite coefficient (the step is then a
    // zero, and the value snaps onto the same bits).
    bool Still() noexcept
    {
        return std::memcmp(&this->current, &this->target, sizeof(T)) == 0 && std::isfinite(this->current) &&
               std::isfinite(this->Coefficient());
    }
    // `count` ticks whose values nobody reads; none while it is still.
    void Skip(int count) noexcept
    {
        if (Still())
            return;
        for (int i = 0; i < count; ++i)
            static_cast<void>(this->Next());
    }
    void Reset(T x) noexcept
    {
        this->target = x;
        this->current = x;
    }
    void Reset(T currentValue, T targetValue) noexcept
    {
        this->current = currentValue;
        this->target = targetValue;
    }
};

template <class T, int Rate, int Ticks>
class SmootherSRL final : public fw_dsp::SmootherSRL<T, Rate, Ticks, dsp::smoothing::EffectRules> {
public:
    explicit SmootherSRL(T timeSeconds = T(0.125), T valueRange = T(1), T initial = T(1e-12)) noexcept
        : fw_dsp::SmootherSRL<T, Rate, Ticks, dsp::smoothing::EffectRules>(valueRange)
    {
        this->current = initial;
        this->SetTime(timeSeconds);
    }

    bool Settled() const noexcept { return this->current == this->target; }
    void Reset(T x) noexcept
    {
        this->target = x;
        this->current = x;
    }
    void Reset(T currentValue, T targetValue) noexcept
    {
        this->current = currentValue;
        this->target = targetValue;
    }
};

// The per-block linear ramp of the effects.
using InterpSmoother16 = fw_dsp::SmootherInterp<float, 48000, 16>;

}  // namespace Korvane::quirvel_fx
