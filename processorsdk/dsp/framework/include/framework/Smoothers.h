// Smoothers turn a stepwise control value into a gliding one so that gains,
// mixes and filter settings do not click. Each can be ticked one value at a
// time (Next) or fill a whole block (ProcessBlock, count a positive multiple
// of 4); both give the same sequence.
//
// The single-precision smoothers of the DSP kernels at a fixed rate are in
// framework/KernelSmoothers.h; both families follow the rules of
// framework/SmoothingRules.h.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

#include "framework/KernelSmoothers.h"
#include "framework/SmoothingRules.h"

namespace Korvane::dsp {

template <class T>
class Smoother {
public:
    virtual ~Smoother() = default;
    virtual float Next() = 0;
    virtual void SetTarget(float value) { target = value; }
    virtual void SetCurrentAndTarget(float currentValue, float targetValue)
    {
        target = targetValue;
        current = currentValue;
    }
    virtual void ResetTo(float value)
    {
        target = value;
        current = value;
    }
    virtual void UpdateCoefficients() = 0;

    T target = 0;
    T current = 0;
};

// One-pole glide: covers all but e^-5 of the distance in `time` seconds, and
// snaps onto the target once a step falls below a threshold relative to it,
// so that the glide ends exactly on the target.
class SmootherLPF : public Smoother<double> {
public:
    explicit SmootherLPF(double timeSeconds = 0.0) : time(timeSeconds) {}

    float Next() override;
    void SetTarget(float value) override;
    // e = exp(-5 * ticksPerUpdate / (sampleRate * time)); coef = 1 - e.
    void UpdateCoefficients() override;
    void ProcessBlock(float* out, std::uint32_t count);

    double time;
    std::uint32_t ticksPerUpdate = 1;
    double sampleRate = 0.0;
    double coef = 0.0;
    double invCoef = 0.0;
    double decay4 = 0.0;
    double snapThreshold = 1e-12;

protected:
    // Closed-form glide from `current` towards `goal` (no ramp).
    void GlideBlock(float* out, std::uint32_t count, double goal);
};

// A linear ramp of rampSteps ticks towards the target, followed by the
// one-pole glide of SmootherLPF towards the ramp's present value.
class SmootherInterpLPF : public SmootherLPF {
public:
    explicit SmootherInterpLPF(double timeSeconds = 0.0, std::int32_t steps = 1) : SmootherLPF(timeSeconds)
    {
        SetRampSteps(steps);
    }

    float Next() override;
    void SetTarget(float value) override;
    void SetCurrentAndTarget(float currentValue, float targetValue) override;
    void ResetTo(float value) override;
    void ProcessBlock(float* out, std::uint32_t count);

    // Sets the ramp length in ticks (at least 1) and ends any running ramp.
    void SetRampSteps(std::int32_t steps);

    std::int32_t rampSteps = 1;
    double invRampSteps = 1.0;
    std::int32_t rampCounter = 0;
    double rampIncrement = 0.0;
    double rampValue = 0.0;

private:
    bool RampRunning() const noexcept
    {
        return static_cast<std::uint32_t>(rampCounter) < static_cast<std::uint32_t>(rampSteps - 1);
    }
};

// Slew-rate limiter: moves towards the target at a constant speed, crossing
// `range` in `time` seconds.
class SmootherSRL : public Smoother<float> {
public:
    explicit SmootherSRL(float timeSeconds = 0.0f, float valueRange = 1.0f) : time(timeSeconds), range(valueRange) {}

    float Next() override;
    void SetTarget(float value) override { target = value; }
    // maxStep = range * ticksPerUpdate / (time * sampleRate)
    void UpdateCoefficients() override;
    void ProcessBlock(float* out, std::uint32_t count);

    float time;
    std::uint32_t ticksPerUpdate = 1;
    float sampleRate = 0.0f;
    float range;
    float maxStep = 0.0f;
};

}  // namespace Korvane::dsp

namespace Korvane::fw_dsp {

// Linear ramp over N ticks, used inside the DSP kernels (N = 32 at 96 kHz,
// N = 16 at 48 kHz). A new target restarts the ramp from the present value;
// the N-th tick lands exactly on the target. A new ramp holds a value just
// above 0 until its first target or reset.
template <class T, int Rate, int N>
class SmootherInterp : public Smoother<T, Rate> {
public:
    static_assert(N >= 1, "ramp of at least one tick");
    using Smoother<T, Rate>::target;
    using Smoother<T, Rate>::current;

    SmootherInterp() noexcept { current = static_cast<T>(1e-12); }

    T Next() noexcept override
    {
        if (counter >= N - 1) {
            current = target;
        } else {
            ++counter;
            current += increment;
        }
        return current;
    }

    void SetTarget(T value) noexcept override
    {
        if (value < target || value > target) {
            target = value;
            counter = 0;
            increment = (value - current) / static_cast<T>(N);
        }
    }

    void SetCurrentAndTarget(T currentValue, T targetValue) noexcept override
    {
        if (currentValue == targetValue) {
            counter = N;
            increment = 0;
            target = currentValue;
        } else {
            target = targetValue;
        }
        current = currentValue;
    }

    void ResetTo(T value) noexcept override
    {
        target = value;
        current = value;
        counter = N;
        increment = 0;
    }

    virtual bool IsSettled() const noexcept { return !(target < current || target > current); }
    // Whether the next tick, and every one after it until a new target, only
    // sets the value to the target.
    bool AtLastStep() const noexcept { return counter >= N - 1; }

    // N values at once into the smoother's own ramp block: a running ramp is
    // laid across the block (value k = current + increment x (k + 1), four
    // lanes at a time from the table of 1 .. N) and then holds; a settled one
    // repeats its target. The value ends on the block's last one.
    const T* ProcessBlock() noexcept
    {
        if (static_cast<std::uint32_t>(counter) < static_cast<std::uint32_t>(N - 1)) {
            FillRamp();
            counter += N;
        } else {
            for (int k = 0; k < N; ++k)
                ramp[k] = target;
        }
        current = ramp[N - 1];
        return ramp;
    }
    // The same block, copied to `out` (N values).
    void ProcessBlock(T* out) noexcept
    {
        const T* block = ProcessBlock();
        for (int k = 0; k < N; ++k)
            out[k] = block[k];
    }

    // The ramp's length is fixed by N: no time to set.
    void SetTime(T) noexcept override {}
    virtual void UpdateCoefficients() noexcept {}

    std::int32_t counter = 0;
    T increment = 0;
    // The last block form's values (cleared when built).
    T ramp[N] = {};

private:
    // 1 .. N, the ramp's step multiples.
    struct Steps {
        T values[N];
        constexpr Steps() : values{}
        {
            for (int k = 0; k < N; ++k)
                values[k] = static_cast<T>(k + 1);
        }
    };
    static constexpr Steps kSteps{};

    void FillRamp() noexcept
    {
#if defined(__SSE__) || defined(_M_X64)
        if constexpr (std::is_same_v<T, float> && N % 4 == 0) {
            const __m128 base = _mm_set1_ps(current);
            const __m128 step = _mm_set1_ps(increment);
            for (int k = 0; k < N; k += 4)
                _mm_storeu_ps(ramp + k, _mm_add_ps(base, _mm_mul_ps(step, _mm_loadu_ps(kSteps.values + k))));
            return;
        }
#endif
        for (int k = 0; k < N; ++k)
            ramp[k] = current + increment * kSteps.values[k];
    }
};

}  // namespace Korvane::fw_dsp
