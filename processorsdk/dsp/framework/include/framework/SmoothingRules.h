// The rules the smoother families share: the frame's double-precision
// smoothers (framework/Smoothers.h) and the single-precision ones of the DSP
// kernels (framework/KernelSmoothers.h), in the voice's and in the effects'
// form.
#pragma once

#include <cmath>
#include <cstdint>

namespace Korvane::dsp::smoothing {

// Snap threshold of a glide towards x: 1e-12 of |x|, at least 1e-20.
template <class T>
inline T SnapThreshold(T x) noexcept
{
    const T t = std::fabs(x) * static_cast<T>(1e-12);
    return t < static_cast<T>(1e-20) ? static_cast<T>(1e-20) : t;
}

// A smoothing time as stored: never below 1e-12 seconds, so that a time of
// zero, below zero or NaN is an immediate jump.
template <class T>
inline T StoredTime(T seconds) noexcept
{
    return seconds > static_cast<T>(1e-12) ? seconds : static_cast<T>(1e-12);
}

// Where one tick of a slew-rate limiter goes.
enum class SlewMove : std::uint8_t { Up, Down, Land };

// The decisions in which the families' rules differ; on finite values they
// agree except where a comment says otherwise. Each family keeps its own
// comparisons (and its own rounding of the one-pole coefficient), so that
// no family's output changes with the others'.
//   Differs(x, y): whether x is a new target in place of y.
//   Snaps(step, next, current, threshold): whether a one-pole tick lands on
//     its goal instead of taking next = current + step.
//   Slew(d, step): the move of a slew-rate tick, d the distance to the target.

// The frame's smoothers (namespace dsp).
struct FrameRules {
    // An unordered comparison counts as equal.
    template <class T>
    static bool Differs(T x, T y) noexcept
    {
        return x < y || x > y;
    }
    // Only a step below the threshold lands (one too small to move the
    // value is still taken).
    template <class T>
    static bool Snaps(T step, T, T, T threshold) noexcept
    {
        return !(std::fabs(step) >= threshold);
    }
    // A NaN distance lands.
    template <class T>
    static SlewMove Slew(T d, T step) noexcept
    {
        if (d > step)
            return SlewMove::Up;
        return d <= -step ? SlewMove::Down : SlewMove::Land;
    }
};

// The voice's smoothers (the default of the fw_dsp family).
struct VoiceRules {
    // An unordered comparison counts as a change.
    template <class T>
    static bool Differs(T x, T y) noexcept
    {
        return x != y;
    }
    // A step below the threshold, or one too small to move the value at
    // this precision, lands, so the glide always ends; so does a NaN step.
    template <class T>
    static bool Snaps(T step, T next, T current, T threshold) noexcept
    {
        return !(std::fabs(step) >= threshold && next != current);
    }
    // A NaN distance steps down.
    template <class T>
    static SlewMove Slew(T d, T step) noexcept
    {
        if (d > step)
            return SlewMove::Up;
        return d > -step ? SlewMove::Land : SlewMove::Down;
    }
    // 1 - e^(-5 x (Block / Rate) / time), in T.
    template <class T, int Rate, int Block>
    static T OnePoleCoefficient(T time) noexcept
    {
        constexpr T kFiveSteps = static_cast<T>(5 * Block) / static_cast<T>(Rate);
        return T(1) - std::exp(-kFiveSteps / time);
    }
    // A one-pole smoother's fields after its target and current value.
    template <class T>
    struct OnePoleState {
        T time = 0;
        T coef = 1;
        T threshold = static_cast<T>(1e-20);

        T& Coefficient() noexcept { return coef; }
    };
};

// The effects' smoothers (fx/common/FXSmoothers.h).
struct EffectRules {
    // An unordered comparison counts as equal.
    template <class T>
    static bool Differs(T x, T y) noexcept
    {
        return x < y || x > y;
    }
    // As the voice's, except that a NaN step is taken.
    template <class T>
    static bool Snaps(T step, T next, T current, T threshold) noexcept
    {
        return std::fabs(step) < threshold || next == current;
    }
    // Lands only closer than one step: a distance of exactly one step is
    // stepped. A NaN distance steps down.
    template <class T>
    static SlewMove Slew(T d, T step) noexcept
    {
        if (std::fabs(d) < step)
            return SlewMove::Land;
        return d > 0 ? SlewMove::Up : SlewMove::Down;
    }
    // 1 - e^(-5 x (Block / Rate) / time), in double precision, then rounded to T.
    template <class T, int Rate, int Block>
    static T OnePoleCoefficient(T time) noexcept
    {
        return static_cast<T>(1.0 - std::exp(-(5.0 * Block / Rate) / static_cast<double>(time)));
    }
    // The effects call the coefficient `coefficient`.
    template <class T>
    struct OnePoleState {
        T time = static_cast<T>(0.01);
        T coefficient = 0;
        T threshold = static_cast<T>(1e-20);

        T& Coefficient() noexcept { return coefficient; }
    };
};

// One tick of a one-pole glide of `current` towards `goal`.
template <class Rules, class T>
inline T OnePoleTick(T& current, T goal, T coef, T threshold) noexcept
{
    const T step = (goal - current) * coef;
    const T next = current + step;
    current = Rules::Snaps(step, next, current, threshold) ? goal : next;
    return current;
}

// One tick of a slew-rate limiter: `current` moves towards `target` by at
// most `step`.
template <class Rules, class T>
inline T SlewTick(T& current, T target, T step) noexcept
{
    if (current == target)
        return current;
    const T d = target - current;
    switch (Rules::Slew(d, step)) {
    case SlewMove::Up:
        current += step;
        break;
    case SlewMove::Down:
        current -= step;
        break;
    case SlewMove::Land:
        current = target;
        break;
    }
    return current;
}

}  // namespace Korvane::dsp::smoothing
