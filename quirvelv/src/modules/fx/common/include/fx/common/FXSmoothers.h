// Single-precision smoothers of the effects, ticked once per sample (48 kHz)
// or once per block (3,000 Hz). Rate and Ticks fix the coefficient: one call
// stands for Ticks periods of Rate.
//   SmootherLPF: one-pole glide covering all but e^-5 of a step in `time`
//   seconds, snapping onto the target when a step falls below |target|*1e-12
//   or no longer changes the value.
//   SmootherSRL: slew-rate limiter crossing `range` in `time` seconds.
// The linear per-block ramp is fw_dsp::SmootherInterp<float,48000,16>
// (framework/Smoothers.h).
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/Smoothers.h"

namespace Korvane::quirvel_fx {

template <class T, int Rate, int Ticks>
class SmootherLPF {
public:
    explicit SmootherLPF(T timeSeconds = T(0.01), T initial = T(0)) : target(initial), current(initial)
    {
        SetTime(timeSeconds);
    }

    void SetTime(T timeSeconds) noexcept
    {
        // A time of zero, below zero or NaN means an immediate jump.
        time = timeSeconds > T(1e-12) ? timeSeconds : T(1e-12);
        UpdateCoefficients();
    }
    void UpdateCoefficients() noexcept
    {
        // A `time` of zero, below zero or NaN (also when written directly)
        // means an immediate jump: coefficient 1.
        const double t = static_cast<double>(time);
        coefficient = t > 0.0 ? static_cast<T>(1.0 - std::exp(-(5.0 * Ticks / Rate) / t)) : T(1);
    }
    void SetTarget(T x) noexcept
    {
        if (x < target || x > target) {
            target = x;
            const T t = std::fabs(x) * T(1e-12);
            threshold = t < T(1e-20) ? T(1e-20) : t;
        }
    }
    T Next() noexcept
    {
        const T d = (target - current) * coefficient;
        const T next = current + d;
        // A step below the threshold, or one too small to move the value at
        // this precision, lands on the target (so the glide always ends).
        if (std::fabs(d) < threshold || next == current)
            current = target;
        else
            current = next;
        return current;
    }
    bool Settled() const noexcept { return !(current < target || current > target); }
    void Reset(T x) noexcept
    {
        target = x;
        current = x;
    }
    void Reset(T currentValue, T targetValue) noexcept
    {
        current = currentValue;
        target = targetValue;
    }

    T target;
    T current;
    T time = T(0.01);
    T coefficient = T(0);
    T threshold = T(1e-20);
};

template <class T, int Rate, int Ticks>
class SmootherSRL {
public:
    explicit SmootherSRL(T timeSeconds = T(0.125), T valueRange = T(1), T initial = T(1e-12))
        : target(0), current(initial), range(valueRange)
    {
        SetTime(timeSeconds);
    }

    void SetTime(T timeSeconds) noexcept
    {
        // A time of zero, below zero or NaN means an immediate jump.
        time = timeSeconds > T(1e-12) ? timeSeconds : T(1e-12);
        UpdateCoefficients();
    }
    // A `time` of zero, below zero or NaN (also when written directly) means
    // an immediate jump.
    void UpdateCoefficients() noexcept
    {
        step = (T(Ticks) / T(Rate)) / (time > T(1e-12) ? time : T(1e-12)) * range;
    }
    void SetTarget(T x) noexcept { target = x; }
    T Next() noexcept
    {
        if (current == target)
            return current;
        const T d = target - current;
        if (std::fabs(d) < step)
            current = target;
        else
            current += d > 0 ? step : -step;
        return current;
    }
    bool Settled() const noexcept { return current == target; }
    void Reset(T x) noexcept
    {
        target = x;
        current = x;
    }
    void Reset(T currentValue, T targetValue) noexcept
    {
        current = currentValue;
        target = targetValue;
    }

    T target;
    T current;
    T time = T(0.125);
    T step = T(0);
    T range = T(1);
};

// The per-block linear ramp of the effects.
using InterpSmoother16 = fw_dsp::SmootherInterp<float, 48000, 16>;

}  // namespace Korvane::quirvel_fx
