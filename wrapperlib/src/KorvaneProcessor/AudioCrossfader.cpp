/*
 * Moves a linear gain ramp by one step per call of Advance and adds audio to its destinations at
 * the resulting gain. Advance belongs before the mixing of a block, as the Mix methods only read
 * the gain it stored. It carries out pending requests in a fixed order, preparation, reset,
 * fade-out, fade-in, so a later one overrides an earlier one.
 */
#include "wrapperlib/KorvaneProcessor/AudioCrossfader.h"

#include <cmath>

namespace Korvane::WrapperLib {

void AudioCrossfader::Prepare(double sampleRate, int32_t)
{
    // The ramp length in calls of Advance, rounded down: 44100 * 0.0005 = 22.05 gives 22.
    mPreparedSteps.store(static_cast<int32_t>(std::floor(sampleRate * kRampSeconds)));
}

void AudioCrossfader::Reset()
{
    mFadeOutRequested.store(false);
    mFadeInRequested.store(false);
    mFadedOut.store(false);
    mResetRequested.store(true);
}

bool AudioCrossfader::IsActive() const
{
    return mCountdown.load(std::memory_order_relaxed) > 0 || mCurrent.load(std::memory_order_relaxed) > 0.f;
}

void AudioCrossfader::Retarget(float target)
{
    // Asking again for the same target must not restart a running ramp.
    if (mTarget == target)
        return;
    mTarget = target;
    const int32_t n = mStepsToTarget;
    if (n > 0)
    {
        mCountdown.store(n, std::memory_order_relaxed);
        // Starts from the present gain, so a fade reversed halfway does not jump.
        mStep = (target - mCurrent.load(std::memory_order_relaxed)) / static_cast<float>(n);
    }
    else
    {
        mCurrent.store(target, std::memory_order_relaxed);
        mCountdown.store(0, std::memory_order_relaxed);
    }
}

void AudioCrossfader::Advance()
{
    // Taking the request leaves -1, since 0 is a valid step count.
    const int32_t prepared = mPreparedSteps.exchange(-1);
    if (prepared >= 0)
    {
        mStepsToTarget = prepared;
        mCurrent.store(mTarget, std::memory_order_relaxed);
        mCountdown.store(0, std::memory_order_relaxed);
    }
    if (mResetRequested.exchange(false))
    {
        mCurrent.store(0.f, std::memory_order_relaxed);
        mTarget = 0.f;
        mCountdown.store(0, std::memory_order_relaxed);
        // Marks the stage audible so that the check below reports the silence as a finished
        // fade-out, unless a fade-in is pending too.
        mAudible = true;
    }
    if (mFadeOutRequested.exchange(false))
    {
        Retarget(0.f);
        mFadedOut.store(false);
    }
    if (mFadeInRequested.exchange(false))
    {
        Retarget(1.f);
        mAudible = true;
    }

    float gain = mTarget;
    int32_t countdown = mCountdown.load(std::memory_order_relaxed);
    if (countdown > 0)
    {
        --countdown;
        mCountdown.store(countdown, std::memory_order_relaxed);
        // The last step takes the target itself, so rounding errors do not remain.
        gain = countdown > 0 ? mCurrent.load(std::memory_order_relaxed) + mStep : mTarget;
        mCurrent.store(gain, std::memory_order_relaxed);
    }

    // Raises the flag once per passage into silence, not on each silent block.
    if (mAudible && gain <= 0.001f)
    {
        mFadedOut.store(true);
        mAudible = false;
    }
    else if (!mAudible && gain > 0.001f)
        mAudible = true;
}

void AudioCrossfader::MixMono(const juce::AudioBuffer<float>& source, float* destination, int numSamples)
{
    const float gain = GetGain();
    const float* left = source.getReadPointer(0);
    // A mono source is read twice, and 0.5 * (x + x) keeps its level.
    const float* right = source.getReadPointer(source.getNumChannels() >= 2 ? 1 : 0);
    for (int i = 0; i < numSamples; ++i)
        destination[i] += 0.5f * gain * (left[i] + right[i]);
}

void AudioCrossfader::MixStereo(const juce::AudioBuffer<float>& source, float* left, float* right, int numSamples)
{
    const float gain = GetGain();
    float* destinations[2] = {left, right};
    for (int c = 0; c < 2; ++c)
    {
        const float* src = source.getReadPointer(c < source.getNumChannels() ? c : 0);
        for (int i = 0; i < numSamples; ++i)
            destinations[c][i] += gain * src[i];
    }
}

} // namespace Korvane::WrapperLib
