#pragma once
// Plays an MP3 file from an HTTP address into the plug-in's output (the demo
// songs of the sound store). A loader thread opens the address and builds a
// read-ahead source; a streaming thread decodes ahead; the audio thread only
// mixes decoded audio through a crossfader.
//
// The audio thread never waits, allocates, logs or deletes: new sources reach
// it through an atomic hand-over, sources it is done with go back to the
// message thread through a lock-free ring, and what it has to report (state
// changes, progress, the end of the stream, skipped blocks) is picked up by the
// message thread, which logs and calls the callbacks.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "wrapperlib/KorvaneProcessor/AudioCrossfader.h"
#include "wrapperlib/KorvaneProcessor/SpscRing.h"

namespace Korvane::WrapperLib {

class IStreamFactory
{
public:
    virtual ~IStreamFactory() = default;
    virtual std::unique_ptr<juce::InputStream> createStream(const juce::URL& url, int connectionTimeoutMs) = 0;
};

// A seekable HTTP stream: a seek reopens the address with "Range: bytes=<q>-".
class PositionableURLInputStream : public juce::InputStream
{
public:
    PositionableURLInputStream(juce::URL url, int connectionTimeoutMs);

    // Total length from a HEAD request, else from a GET request; -1 when
    // neither answers with a length.
    void ProbeTotalLength();
    // Opens the address with a plain GET from position 0.
    void Open();

    juce::int64 getTotalLength() override { return mTotalLength; }
    bool isExhausted() override { return mExhausted; }
    int read(void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return mPosition; }
    bool setPosition(juce::int64 newPosition) override;

private:
    bool ReopenAt(juce::int64 position);

    juce::URL mUrl;
    int mTimeoutMs;
    std::unique_ptr<juce::InputStream> mInner;
    juce::int64 mPosition = 0;
    juce::int64 mTotalLength = -1;
    bool mExhausted = false;
};

class PositionableURLStreamFactory : public IStreamFactory
{
public:
    std::unique_ptr<juce::InputStream> createStream(const juce::URL& url, int connectionTimeoutMs) override;
};

class UrlAudioStreamer : public juce::AsyncUpdater, private juce::Timer
{
public:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kReadAheadSamples = 262144;
    static constexpr int kConnectTimeoutMs = 5000;

    UrlAudioStreamer(std::unique_ptr<IAudioEffect> crossfader, std::unique_ptr<IStreamFactory> factory);
    ~UrlAudioStreamer() override;
    UrlAudioStreamer(const UrlAudioStreamer&) = delete;
    UrlAudioStreamer& operator=(const UrlAudioStreamer&) = delete;

    // Host set-up thread, never while Process runs.
    // The one lock of every streamer of the process: preparation, the switch
    // of the source to play and the loading of an address take it, so two
    // instances' streamers never run them at the same time. The audio thread
    // never takes it.
    static std::mutex& SharedLock();

    void Prepare(int32_t blockSize, double sampleRate);
    // Audio thread: adds the streamed audio to the given channels.
    void Process(float* const* outputs, int32_t numChannels, int32_t numSamples);

    // Message thread.
    void SetUrl(const juce::String& address);
    void Play();
    void Stop();
    void handleAsyncUpdate() override;

    bool IsPlaying() const { return mPlaying.load(); }
    IAudioEffect& GetCrossfader() { return *mCrossfader; }

    std::function<void()> mOnFinished;
    std::function<void(int)> mOnStateChanged;
    std::function<void(juce::int64, juce::int64, double)> mOnProgress;

private:
    using Source = juce::BufferingAudioSource;

    // What the audio thread tells the message thread.
    enum class AudioEvent : int32_t
    {
        Switched,         // a new source started: state 2
        Finished,         // the fade-out ended: finished callback, then state 0
        EndOfStream,      // the read position reached the total length
        SkippedBlock,     // the mix buffer was busy
        // Process was called with bad arguments, checked in this order.
        InvalidChannelCount,
        InvalidSampleCount,
        NullOutputs,
    };
    struct Event
    {
        AudioEvent type = AudioEvent::Switched;
        juce::int64 a = 0;
        juce::int64 b = 0;
    };

    void StopLoader();
    void LoadUrlAsync(juce::URL url);
    void ProcessActiveSource(float* const* outputs, int32_t numChannels, int32_t numSamples);
    void PostToMessageThread(std::function<void()> function);
    void Notify(AudioEvent type, juce::int64 a = 0, juce::int64 b = 0);
    bool Retire(Source* source);
    void DeleteRetired();
    void timerCallback() override;

    std::unique_ptr<juce::TimeSliceThread> mStreamingThread;
    juce::MP3AudioFormat mMp3Format;

    // Hand-over of a loaded source to the audio thread; a source still here
    // when the next one arrives was never played and is deleted by the loader.
    std::atomic<Source*> mIncoming{nullptr};
    // The source being played; touched by the audio thread only.
    Source* mActive = nullptr;
    SpscRing<Source*> mRetired{8};
    SpscRing<Event> mEvents{64};
    std::atomic<bool> mPlaying{false};
    bool mEndReported = false; // audio thread: end of the active source told once
    std::atomic<juce::int64> mProgressPosition{-1};
    std::atomic<juce::int64> mProgressTotal{0};

    juce::AudioBuffer<float> mMixBuffer;
    std::atomic<bool> mBufferBusy{false};
    std::unique_ptr<IAudioEffect> mCrossfader;
    std::unique_ptr<IStreamFactory> mFactory;
    std::atomic<int32_t> mBlockSize{0};
    std::atomic<double> mSampleRate{0.0};

    // Guarded by SharedLock(): the address, the loader thread object, and the
    // preparation of sources (set-up thread and loader).
    juce::URL mUrl;
    std::unique_ptr<std::thread> mLoader;
    std::atomic<bool> mStopRequested{false};

    std::mutex mQueueMutex;
    std::deque<std::function<void()>> mQueue;
    juce::int64 mLastProgress = -1;
};

} // namespace Korvane::WrapperLib
