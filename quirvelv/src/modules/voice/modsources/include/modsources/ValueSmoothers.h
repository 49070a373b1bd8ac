#pragma once
// Single-precision value smoothers of the voice engine and the effects.
// Rate and Block fix the time base: one step lasts Block / Rate seconds.
//
//   SmootherSRL    slew-rate limiter (largest change per step)
//   SmootherLPF    one-pole low-pass that snaps onto its target
//
// The linear 32-step interpolator is the frame's SmootherInterp
// (framework/Smoothers.h); InterpBlock below is its one-block form.

#include <cmath>
#include <cstdint>

namespace Korvane::fw_dsp {

template <class T, int Rate>
class Smoother
{
public:
    virtual ~Smoother() = default;
    virtual T Next() noexcept = 0;
    virtual void SetTarget(T value) noexcept { target = value; }
    virtual void SetCurrentAndTarget(T currentValue, T targetValue) noexcept
    {
        target = targetValue;
        current = currentValue;
    }
    virtual void ResetTo(T value) noexcept
    {
        target = value;
        current = value;
    }
    virtual void Settle() noexcept { target = current; }
    virtual void SetTime(T seconds) noexcept = 0;

    T target = 0;
    T current = 0;
};

template <class T, int Rate, int Block>
class SmootherSRL : public Smoother<T, Rate>
{
public:
    // Duration of one step in seconds.
    static constexpr T kStepSeconds = static_cast<T>(Block) / static_cast<T>(Rate);

    explicit SmootherSRL(T rangeFactor = T(1)) noexcept : range(rangeFactor) {}

    T Next() noexcept override
    {
        if (this->current != this->target) {
            const T d = this->target - this->current;
            if (d > step)
                this->current += step;
            else if (d > -step)
                this->current = this->target;
            else
                this->current -= step;
        }
        return this->current;
    }

    // step = (Block / Rate) / time * range: `range` is crossed in `seconds`.
    void SetTime(T seconds) noexcept override
    {
        // A time of zero or below (or NaN) would give a step that moves away
        // from the target: it means an immediate jump instead.
        time = seconds > T(1e-12) ? seconds : T(1e-12);
        step = kStepSeconds / time * range;
    }

    T time = 0;
    T step = 0;
    T range = 1;
};

template <class T, int Rate, int Block>
class SmootherLPF : public Smoother<T, Rate>
{
public:
    // 5 x (Block / Rate): the exponent that covers 1 - e^-5 of a step in the
    // time constant.
    static constexpr T kFiveSteps = static_cast<T>(5 * Block) / static_cast<T>(Rate);

    T Next() noexcept override
    {
        const T d = (this->target - this->current) * coef;
        const T next = this->current + d;
        // A step below the threshold, or one too small to move the value at
        // this precision, lands on the target, so the glide always ends.
        if (std::fabs(d) >= threshold && next != this->current)
            this->current = next;
        else
            this->current = this->target;
        return this->current;
    }

    void SetTarget(T value) noexcept override
    {
        if (value != this->target) {
            this->target = value;
            const T t = std::fabs(value) * static_cast<T>(1e-12);
            threshold = t < static_cast<T>(1e-20) ? static_cast<T>(1e-20) : t;
        }
    }

    void SetTime(T seconds) noexcept override
    {
        // A time of zero or below (or NaN) means an immediate jump.
        time = seconds > T(1e-12) ? seconds : T(1e-12);
        coef = T(1) - std::exp(-kFiveSteps / time);
    }

    T time = 0;
    T coef = 1;
    T threshold = static_cast<T>(1e-20);
};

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
