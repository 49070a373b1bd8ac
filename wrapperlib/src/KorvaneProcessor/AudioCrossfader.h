#pragma once
// The gain stage of streamed audio: fades in when a new source starts, fades
// out on stop or at the end of the stream, and tells the streamer when a
// fade-out has finished. The gain moves once per host block.
//
// Prepare and Reset may come from other threads than the audio thread: they
// only leave requests that the next Advance carries out, so the ramp itself is
// touched by the audio thread alone.
#include <atomic>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

namespace Korvane::WrapperLib {

class IAudioEffect
{
public:
    virtual ~IAudioEffect() = default;
    virtual void Prepare(double sampleRate, int32_t blockSize) = 0;
    virtual void Advance() = 0;
    // destination[i] += 0.5 * gain * (left[i] + right[i])
    virtual void MixMono(const juce::AudioBuffer<float>& source, float* destination, int numSamples) = 0;
    // destination c [i] += gain * source channel c [i]
    virtual void MixStereo(const juce::AudioBuffer<float>& source, float* left, float* right, int numSamples) = 0;
    virtual void Reset() = 0;
    virtual float GetGain() const = 0;
    virtual bool IsActive() const = 0;
    virtual void RequestFadeIn() = 0;
    virtual void RequestFadeOut() = 0;
    // The faded-out flag, cleared in the same exchange.
    virtual bool TakeFadedOut() = 0;
};

class AudioCrossfader : public IAudioEffect
{
public:
    static constexpr double kRampSeconds = 0.0005;

    void Prepare(double sampleRate, int32_t blockSize) override;
    void Advance() override;
    void MixMono(const juce::AudioBuffer<float>& source, float* destination, int numSamples) override;
    void MixStereo(const juce::AudioBuffer<float>& source, float* left, float* right, int numSamples) override;
    void Reset() override;
    float GetGain() const override { return mCurrent.load(std::memory_order_relaxed); }
    bool IsActive() const override;
    void RequestFadeIn() override { mFadeInRequested.store(true); }
    void RequestFadeOut() override { mFadeOutRequested.store(true); }
    bool TakeFadedOut() override { return mFadedOut.exchange(false); }

private:
    void Retarget(float target);

    // Ramp (written by Advance only).
    std::atomic<float> mCurrent{0.f};
    float mTarget = 0.f;
    std::atomic<int32_t> mCountdown{0};
    float mStep = 0.f;
    int32_t mStepsToTarget = 0;
    bool mAudible = true;

    // Requests from other threads.
    std::atomic<int32_t> mPreparedSteps{-1};
    std::atomic<bool> mResetRequested{false};
    std::atomic<bool> mFadeOutRequested{false};
    std::atomic<bool> mFadeInRequested{false};
    std::atomic<bool> mFadedOut{false};
};

} // namespace Korvane::WrapperLib
