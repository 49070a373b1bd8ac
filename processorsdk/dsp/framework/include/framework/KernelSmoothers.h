// Single-precision smoothers of the DSP kernels at a fixed time base: Rate
// and Block fix it, one call standing for Block / Rate seconds. The voice
// uses them in its rules (modsources/ValueSmoothers.h), the effects in
// theirs (fx/common/FXSmoothers.h); Rules is one of dsp::smoothing's.
//
//   SmootherSRL    slew-rate limiter (largest change per step)
//   SmootherLPF    one-pole low-pass that snaps onto its target
//
// The linear ramp of the family, SmootherInterp, is in framework/Smoothers.h.
#pragma once

#include <cstdint>

#include "framework/SmoothingRules.h"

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

    // A smoother starts a hair above its target of 0.
    T target = 0;
    T current = static_cast<T>(1e-12);
};

template <class T, int Rate, int Block, class Rules = dsp::smoothing::VoiceRules>
class SmootherSRL : public Smoother<T, Rate>
{
public:
    // Duration of one step in seconds.
    static constexpr T kStepSeconds = static_cast<T>(Block) / static_cast<T>(Rate);

    explicit SmootherSRL(T rangeFactor = T(1)) noexcept : range(rangeFactor) {}

    T Next() noexcept override { return dsp::smoothing::SlewTick<Rules>(this->current, this->target, step); }

    void SetTime(T seconds) noexcept override
    {
        time = dsp::smoothing::StoredTime(seconds);
        UpdateCoefficients();
    }

    // step = (Block / Rate) / time * range: `range` is crossed in `time`
    // seconds (a time written directly is taken as SetTime stores it).
    void UpdateCoefficients() noexcept { step = kStepSeconds / dsp::smoothing::StoredTime(time) * range; }

    T time = 0;
    T step = 0;
    T range = 1;
};

// The coefficient and the snap threshold live in Rules' OnePoleState (time,
// coefficient, threshold, in this order).
template <class T, int Rate, int Block, class Rules = dsp::smoothing::VoiceRules>
class SmootherLPF : public Smoother<T, Rate>, public Rules::template OnePoleState<T>
{
public:
    // 5 x (Block / Rate): the exponent that covers 1 - e^-5 of a step in the
    // time constant.
    static constexpr T kFiveSteps = static_cast<T>(5 * Block) / static_cast<T>(Rate);

    T Next() noexcept override
    {
        return dsp::smoothing::OnePoleTick<Rules>(this->current, this->target, this->Coefficient(), this->threshold);
    }

    void SetTarget(T value) noexcept override
    {
        if (Rules::Differs(value, this->target)) {
            this->target = value;
            this->threshold = dsp::smoothing::SnapThreshold(value);
        }
    }

    void SetTime(T seconds) noexcept override
    {
        this->time = dsp::smoothing::StoredTime(seconds);
        UpdateCoefficients();
    }

    // The coefficient of the stored time (a time written directly is taken
    // as SetTime stores it).
    void UpdateCoefficients() noexcept
    {
        const T stored = dsp::smoothing::StoredTime(this->time);
        this->Coefficient() = Rules::template OnePoleCoefficient<T, Rate, Block>(stored);
    }
};

}  // namespace Korvane::fw_dsp
