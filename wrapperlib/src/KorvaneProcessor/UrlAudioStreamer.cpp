/*
 * Streams an MP3 address into the output in stages, each on its own thread. Play starts a loader,
 * which opens the address, builds a buffered source and leaves it in mIncoming. Process takes it
 * from there into mActive, mixes it in chunks and pushes finished sources and events into two
 * rings, which handleAsyncUpdate empties on the message thread. Prepare has to run before Play,
 * because the loader gives up while the block size is still 0. SharedLock orders the loader, Play
 * and Prepare among themselves, while mBufferBusy keeps Prepare and the audio thread apart on the
 * mix buffer.
 */
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kChannel = "internal";

juce::URL::InputStreamOptions Options(int timeoutMs)
{
    return juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
        .withConnectionTimeoutMs(timeoutMs)
        .withNumRedirectsToFollow(5);
}

// Asks only a web stream for its length. Another stream type, or null, fails the cast and gives
// -1, which LoadUrlAsync rejects.
juce::int64 LengthOf(juce::InputStream* stream)
{
    return dynamic_cast<juce::WebInputStream*>(stream) != nullptr ? stream->getTotalLength() : -1;
}
} // namespace

// ------------------------------------------------------------ positionable stream

PositionableURLInputStream::PositionableURLInputStream(juce::URL url, int connectionTimeoutMs)
    : mUrl(std::move(url)), mTimeoutMs(connectionTimeoutMs)
{
}

void PositionableURLInputStream::ProbeTotalLength()
{
    std::unique_ptr<juce::InputStream> head = mUrl.createInputStream(Options(mTimeoutMs).withHttpRequestCmd("HEAD"));
    // The GET is a fallback for a HEAD that yields no stream at all. A HEAD stream that knows no
    // length is final and leaves -1.
    if (head != nullptr)
    {
        mTotalLength = LengthOf(head.get());
        return;
    }
    // This connection serves the length alone and closes on return; Open makes its own.
    std::unique_ptr<juce::InputStream> get = mUrl.createInputStream(Options(mTimeoutMs));
    mTotalLength = get != nullptr ? LengthOf(get.get()) : -1;
}

void PositionableURLInputStream::Open()
{
    mInner = mUrl.createInputStream(Options(mTimeoutMs));
    mPosition = 0;
    // A failed connection shows up as an exhausted stream, so read returns 0 instead of touching a
    // null mInner.
    mExhausted = mInner == nullptr;
}

int PositionableURLInputStream::read(void* destination, int maxBytes)
{
    if (mExhausted || mInner == nullptr)
        return 0;
    const int r = mInner->read(destination, maxBytes);
    if (r > 0)
        mPosition += r;
    // With a known length the end is noticed on the read that reaches it: at position 900 of 1000,
    // a read of 100 bytes sets the flag at once. With an unknown length it takes a read that
    // returns nothing. Errors reach the caller as 0, not as a negative count.
    if ((mTotalLength > 0 && mPosition >= mTotalLength) || r <= 0)
        mExhausted = true;
    return r > 0 ? r : 0;
}

bool PositionableURLInputStream::setPosition(juce::int64 newPosition)
{
    // A refused seek changes nothing. Seeking exactly to the end is allowed: with a length of
    // 1000, 1000 passes and 1001 fails. An unknown length sets no upper limit.
    if (newPosition < 0 || (mTotalLength >= 1 && newPosition > mTotalLength))
        return false;
    // Saves a new request when the stream already stands there.
    if (newPosition == mPosition)
        return true;
    return ReopenAt(newPosition);
}

bool PositionableURLInputStream::ReopenAt(juce::int64 position)
{
    mInner.reset();
    mInner = mUrl.createInputStream(
        Options(mTimeoutMs).withExtraHeaders("Range: bytes=" + juce::String(position) + "-"));
    if (mInner == nullptr)
    {
        // mPosition keeps its old value here, so a later seek to a different offset sends a new
        // request and can revive the stream.
        mExhausted = true;
        return false;
    }
    mPosition = position;
    mExhausted = false;
    return true;
}

// Returns a stream even when the address can't be reached. The failure then shows as a total
// length of -1, which LoadUrlAsync checks after its null test.
std::unique_ptr<juce::InputStream> PositionableURLStreamFactory::createStream(const juce::URL& url,
                                                                              int connectionTimeoutMs)
{
    auto stream = std::make_unique<PositionableURLInputStream>(url, connectionTimeoutMs);
    stream->ProbeTotalLength();
    stream->Open();
    return stream;
}

// ------------------------------------------------------------ streamer

std::mutex& UrlAudioStreamer::SharedLock()
{
    static std::mutex lock;
    return lock;
}

namespace {
// Built while the module loads, before the first streamer exists.
[[maybe_unused]] const bool kSharedLockBuilt = (UrlAudioStreamer::SharedLock(), true);
} // namespace

// Null arguments select the default crossfader and stream factory, so the rest of the class uses
// both without null checks.
UrlAudioStreamer::UrlAudioStreamer(std::unique_ptr<IAudioEffect> crossfader, std::unique_ptr<IStreamFactory> factory)
    : mStreamingThread(std::make_unique<juce::TimeSliceThread>("Streaming Thread")),
      mCrossfader(crossfader ? std::move(crossfader) : std::make_unique<AudioCrossfader>()),
      mFactory(factory ? std::move(factory) : std::make_unique<PositionableURLStreamFactory>())
{
    // Has to run before a source is prepared: prepareToPlay waits for this thread to fill part of
    // the read-ahead buffer.
    mStreamingThread->startThread();
    // What the audio thread reports is collected on the message thread.
    startTimerHz(30);
}

// The order matters. Timer and pending update go first, so they start no more callbacks. The
// loader is joined before the sources are deleted, since it may still put one into mIncoming. The
// streaming thread stops last because the buffered sources are its clients until they are deleted.
// Process must no longer run, as mActive is deleted here.
UrlAudioStreamer::~UrlAudioStreamer()
{
    stopTimer();
    cancelPendingUpdate();
    StopLoader();
    DeleteRetired();
    for (Source* source : {mActive, mIncoming.exchange(nullptr)})
    {
        if (source != nullptr)
        {
            source->releaseResources();
            delete source;
        }
    }
    mActive = nullptr;
    mStreamingThread->stopThread(1000);
}

// The sample rate argument is ignored; crossfader and sources are prepared with kSampleRate.
void UrlAudioStreamer::Prepare(int32_t blockSize, double)
{
    if (blockSize <= 0)
    {
        KLOG(kChannel, kLogError, "UrlAudioStreamer::Prepare() called with invalid buffer size: ", blockSize);
        return;
    }
    // Spins until this call is the one that turns the flag from false to true. Until it is cleared
    // below, ProcessActiveSource skips its block instead of reading a buffer that is being
    // resized.
    while (mBufferBusy.exchange(true))
        std::this_thread::yield();
    mBlockSize.store(blockSize);
    mSampleRate.store(kSampleRate);
    if (mMixBuffer.getNumSamples() != blockSize || mMixBuffer.getNumChannels() != 2)
        mMixBuffer.setSize(2, blockSize);
    mCrossfader->Prepare(kSampleRate, blockSize);
    {
        // The host does not process while it sets up: the active source is ours here.
        std::lock_guard<std::mutex> lock(SharedLock());
        if (mActive != nullptr)
            mActive->prepareToPlay(blockSize, kSampleRate);
        // The source is loaded, not taken, so it stays available to the audio thread. The lock
        // stops Play and the loader from deleting it meanwhile.
        if (Source* incoming = mIncoming.load())
            incoming->prepareToPlay(blockSize, kSampleRate);
    }
    mBufferBusy.store(false);
}

void UrlAudioStreamer::SetUrl(const juce::String& address)
{
    const juce::URL url(address);
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(SharedLock());
        // Compared with the query parameters included, so a change in those alone counts as a new
        // address.
        if (url.toString(true) != mUrl.toString(true))
        {
            mUrl = url;
            changed = true;
        }
    }
    // Runs after the lock is released, because Play takes the same non-recursive mutex. When
    // nothing is playing, the address just waits for the next Play.
    if (changed && mPlaying.load())
        Play();
}

// Blocks until the loader returns. The loader checks the flag only between its steps, so a
// connection attempt under way is finished first. The flag stays set until Play clears it.
void UrlAudioStreamer::StopLoader()
{
    mStopRequested.store(true);
    std::unique_ptr<std::thread> loader;
    {
        std::lock_guard<std::mutex> lock(SharedLock());
        loader = std::move(mLoader);
    }
    // Joined without the lock: the loader takes it to hand over its source.
    if (loader != nullptr && loader->joinable())
        loader->join();
}

void UrlAudioStreamer::Play()
{
    // Joined first, so that the old loader can't leave a source in mIncoming after it is emptied
    // below. The source already playing is left to the audio thread, which replaces it when the
    // new one arrives.
    StopLoader();
    DeleteRetired();
    mCrossfader->Reset();
    PostToMessageThread([this] {
        if (mOnStateChanged)
            mOnStateChanged(1);
    });
    // A source loaded but not yet taken by the audio thread will never play.
    {
        std::lock_guard<std::mutex> lock(SharedLock());
        if (Source* unplayed = mIncoming.exchange(nullptr))
        {
            unplayed->releaseResources();
            delete unplayed;
        }
    }
    juce::URL url;
    {
        std::lock_guard<std::mutex> lock(SharedLock());
        url = mUrl;
    }
    // Cleared only after the old loader has been joined; earlier, that loader could miss its stop
    // request.
    mStopRequested.store(false);
    std::lock_guard<std::mutex> lock(SharedLock());
    mLoader = std::make_unique<std::thread>([this, url] { LoadUrlAsync(url); });
}

// Returns without waiting. The loader drops its work at its next check, and Process retires the
// active source once the fade-out has ended.
void UrlAudioStreamer::Stop()
{
    mStopRequested.store(true);
    mCrossfader->RequestFadeOut();
}

// Runs on the loader thread. Each failure posts state 0, whereas a requested stop returns without
// posting a state.
void UrlAudioStreamer::LoadUrlAsync(juce::URL url)
{
    auto fail = [this] {
        PostToMessageThread([this] {
            if (mOnStateChanged)
                mOnStateChanged(0);
        });
    };
    if (mStopRequested.load())
        return;
    const int32_t blockSize = mBlockSize.load();
    const double sampleRate = mSampleRate.load();
    if (blockSize <= 0 || sampleRate <= 0.0)
    {
        KLOG(kChannel, kLogError,
             "UrlAudioStreamer::LoadUrlAsync() called before Prepare() - aborting load. Please call Prepare() before "
             "Play().");
        fail();
        return;
    }
    const std::string address = url.toString(true).toStdString();
    std::unique_ptr<juce::InputStream> stream = mFactory->createStream(url, kConnectTimeoutMs);
    if (stream == nullptr)
    {
        KLOG(kChannel, kLogError, "Cannot connect to url ", address);
        fail();
        return;
    }
    if (mStopRequested.load())
        return;
    if (stream->getTotalLength() <= 0)
    {
        KLOG(kChannel, kLogError, "Failed to open URL or get content length: ", address);
        fail();
        return;
    }
    // The reader takes over the stream; the true argument makes createReaderFor delete it when the
    // format isn't recognised.
    std::unique_ptr<juce::AudioFormatReader> reader(mMp3Format.createReaderFor(stream.release(), true));
    if (reader == nullptr)
    {
        KLOG(kChannel, kLogError, "Cannot create audio reader for url ", address,
             " | MP3 format detection failed - unsupported format or corrupted file");
        fail();
        return;
    }
    KLOG(kChannel, kLogInfo, "Successfully created MP3 reader | Sample rate: ", reader->sampleRate,
         " | Channels: ", reader->numChannels, " | Length: ", reader->lengthInSamples, " samples");
    if (mStopRequested.load())
        return;
    // Ownership is nested: the buffering source deletes the reader source, which deletes the
    // reader and its stream.
    auto source = std::make_unique<Source>(new juce::AudioFormatReaderSource(reader.release(), true),
                                           *mStreamingThread, true, kReadAheadSamples, 2);
    std::lock_guard<std::mutex> lock(SharedLock());
    // The block size is read again under the lock, as Prepare may have changed it during the
    // download. A Prepare that gets the lock later finds the source in mIncoming and prepares it
    // again.
    source->prepareToPlay(mBlockSize.load(), kSampleRate);
    // 262144 / 48000 is about 5.46, logged as 5 seconds.
    KLOG(kChannel, kLogInfo, "BufferingAudioSource created with ", kReadAheadSamples, " samples buffer (~",
         static_cast<int>(kReadAheadSamples / kSampleRate), " seconds at ", static_cast<int>(kSampleRate), " Hz)");
    if (mStopRequested.load())
        return;
    // The exchange gives each pointer to one side only, so a source returned here was never seen
    // by the audio thread and can be deleted.
    if (Source* unplayed = mIncoming.exchange(source.release()))
        delete unplayed;
}

// With 64 events waiting, a further one is dropped, since the audio thread must not wait for room.
void UrlAudioStreamer::Notify(AudioEvent type, juce::int64 a, juce::int64 b)
{
    mEvents.Push(Event{type, a, b});
}

// Both callers check for room first. As the audio thread alone pushes, that room can't vanish
// before the push.
bool UrlAudioStreamer::Retire(Source* source)
{
    return source == nullptr || mRetired.Push(source);
}

void UrlAudioStreamer::Process(float* const* outputs, int32_t numChannels, int32_t numSamples)
{
    if (numChannels <= 0)
    {
        Notify(AudioEvent::InvalidChannelCount, numChannels);
        return;
    }
    if (numSamples <= 0)
    {
        Notify(AudioEvent::InvalidSampleCount, numSamples);
        return;
    }
    if (outputs == nullptr)
    {
        Notify(AudioEvent::NullOutputs);
        return;
    }
    // Take a newly loaded source when the old one can be handed back.
    if ((mActive == nullptr || !mRetired.Full()) && mIncoming.load(std::memory_order_acquire) != nullptr)
    {
        Source* incoming = mIncoming.exchange(nullptr);
        // Play may have taken the source between the load and the exchange.
        if (incoming != nullptr)
        {
            Retire(mActive);
            mActive = incoming;
            mEndReported = false;
            mCrossfader->RequestFadeIn();
            Notify(AudioEvent::Switched);
        }
    }
    if (mActive != nullptr)
    {
        ProcessActiveSource(outputs, numChannels, numSamples);
        // The ring is tested first, so the fade result isn't asked for until the source can be
        // handed back.
        if (mRetired.Full() || !mCrossfader->TakeFadedOut())
            return;
        mPlaying.store(false);
        Retire(mActive);
        mActive = nullptr;
        Notify(AudioEvent::Finished);
        return;
    }
    mPlaying.store(false);
}

void UrlAudioStreamer::ProcessActiveSource(float* const* outputs, int32_t numChannels, int32_t numSamples)
{
    mPlaying.store(true);
    // Comes before the busy check, so the fade also advances in skipped blocks.
    mCrossfader->Advance();
    if (mBufferBusy.exchange(true))
    {
        Notify(AudioEvent::SkippedBlock);
        return;
    }
    const int chunk = mMixBuffer.getNumSamples();
    // Splits a host block larger than the mix buffer: with a buffer of 512, 1200 samples are mixed
    // as 512, 512 and 176. Before Prepare the buffer is empty and the loop doesn't run.
    for (int offset = 0; chunk > 0 && offset < numSamples; offset += chunk)
    {
        const int length = std::min(chunk, numSamples - offset);
        mActive->getNextAudioBlock(juce::AudioSourceChannelInfo(&mMixBuffer, 0, length));
        if (numChannels < 2)
            mCrossfader->MixMono(mMixBuffer, outputs[0] + offset, length);
        else
            mCrossfader->MixStereo(mMixBuffer, outputs[0] + offset, outputs[1] + offset, length);
    }
    mBufferBusy.store(false);
    const juce::int64 position = mActive->getNextReadPosition();
    const juce::int64 total = mActive->getTotalLength();
    if (total > 0)
    {
        // Total is stored before position, and handleAsyncUpdate loads them in the opposite order,
        // so a new position is never paired with an older total.
        mProgressTotal.store(total);
        mProgressPosition.store(position);
    }
    if (total > 0 && position >= total)
    {
        // The position stays at or past the end in later blocks, so the event is sent once per
        // source while the fade-out request is repeated.
        if (!mEndReported)
            Notify(AudioEvent::EndOfStream, position, total);
        mEndReported = true;
        mCrossfader->RequestFadeOut();
    }
}

void UrlAudioStreamer::PostToMessageThread(std::function<void()> function)
{
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mQueue.push_back(std::move(function));
    }
    triggerAsyncUpdate();
}

// Consumer side of the ring: a popped source is no longer known to the audio thread. One thread at
// a time may call this.
void UrlAudioStreamer::DeleteRetired()
{
    Source* source = nullptr;
    while (mRetired.Pop(source))
    {
        source->releaseResources();
        delete source;
    }
}

// The audio thread posts no messages, so its reports are polled here, about every 33 ms.
void UrlAudioStreamer::timerCallback()
{
    if (!mEvents.Empty() || !mRetired.Empty() || mProgressPosition.load() != mLastProgress)
        handleAsyncUpdate();
}

void UrlAudioStreamer::handleAsyncUpdate()
{
    DeleteRetired();
    std::deque<std::function<void()>> queued;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // Swapped out so the functions run without the lock; one that calls Play posts again and
        // would otherwise deadlock. What it posts waits for the next update.
        queued.swap(mQueue);
    }
    for (auto& function : queued)
        function();

    const juce::int64 position = mProgressPosition.load();
    const juce::int64 total = mProgressTotal.load();
    // Position 480000 of 1920000 reports 0.25. The initial position of -1 reports nothing.
    if (mOnProgress && position >= 0 && total > 0 && position != mLastProgress)
        mOnProgress(position, total, static_cast<double>(position) / static_cast<double>(total));
    // Updated even without a callback, otherwise the timer would see a difference on each tick.
    mLastProgress = position;

    Event event;
    while (mEvents.Pop(event))
    {
        switch (event.type)
        {
        case AudioEvent::Switched:
            if (mOnStateChanged)
                mOnStateChanged(2);
            break;
        case AudioEvent::Finished:
            if (mOnFinished)
                mOnFinished();
            if (mOnStateChanged)
                mOnStateChanged(0);
            break;
        case AudioEvent::EndOfStream:
            KLOG(kChannel, kLogInfo, "Reached actual end of stream: currentReadPos=", event.a, ", totalLength=", event.b);
            break;
        case AudioEvent::SkippedBlock:
            KLOG(kChannel, kLogWarning,
                 "UrlAudioStreamer::ProcessActiveSource() - Failed to acquire buffer lock, skipping audio block");
            break;
        case AudioEvent::InvalidChannelCount:
            KLOG(kChannel, kLogError, "UrlAudioStreamer::Process() called with invalid channel count: ", event.a);
            break;
        case AudioEvent::InvalidSampleCount:
            KLOG(kChannel, kLogError, "UrlAudioStreamer::Process() called with invalid sample count: ", event.a);
            break;
        case AudioEvent::NullOutputs:
            KLOG(kChannel, kLogError, "UrlAudioStreamer::Process() called with null output buffer");
            break;
        }
    }
}

} // namespace Korvane::WrapperLib
