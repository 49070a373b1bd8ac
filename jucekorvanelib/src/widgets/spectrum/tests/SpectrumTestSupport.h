/*
 * Supplies audio to the spectrum widgets without an engine. A test adds a stream to the lookup,
 * puts its address into a parameter with AddressBytes, and the widget hands those bytes back to
 * the lookup to get a reader. The lookup owns the streams, so removing one from its list is how a
 * test makes a stream die. Samples go in either directly from the test or from a Producer on its
 * own thread, and come out through the reader interface. Each ring is meant for one writing and
 * one reading thread, so a stream with a running Producer must not be written by the test as well.
 */
#pragma once
// Streams for the spectrum tests: feedback streams over the engine's sample
// ring, a lookup that knows them, and the stream parameters that name them
// with their 8-byte address.
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SliderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "wrapperlib/KorvaneProcessor/SpscRing.h"

namespace SpectrumTest {

using Korvane::JuceKorvaneLib::DeclarativeUI::DataView;
using Korvane::JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup;
using Korvane::JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader;

class TestStream : public IFeedbackStreamReader
{
public:
    TestStream(float rate, std::size_t capacity) : ring(capacity), mRate(rate) {}
    float GetSampleRate() const override { return mRate; }
    size_t GetAvailable() const override { return ring.GetAvailable(); }
    size_t Read(float* destination, size_t n) override { return ring.Read(destination, n); }
    void Discard() override { ring.Discard(); }
    // The producer side (the audio thread's).
    size_t Write(const std::vector<float>& samples) { return ring.Write(samples.data(), samples.size()); }
    // The rate is a plain float without synchronisation, so change it on the thread that pulls.
    void SetRate(float rate) { mRate = rate; }

    Korvane::WrapperLib::CircularBuffer ring;

private:
    float mRate;
};

class TestLookup : public IFeedbackStreamLookup
{
public:
    // The returned pointer stays valid while more streams are added, because the vector moves only
    // the owning pointers; clearing the vector destroys the stream.
    TestStream* Add(float rate, std::size_t capacity = 1 << 16)
    {
        streams.push_back(std::make_unique<TestStream>(rate, capacity));
        return streams.back().get();
    }
    // The bytes are only compared as a number with the known addresses and never followed, so
    // arbitrary content is harmless here. The cast to the interface matters: AddressBytes stores
    // the interface pointer, which need not equal the TestStream pointer in every class layout.
    IFeedbackStreamReader* FindFeedbackStream(DataView bytes) override
    {
        ++lookups;
        const uint64_t address = Korvane::JuceKorvaneLib::DeclarativeUI::StreamAddressOf(bytes);
        for (auto& s : streams)
            if (reinterpret_cast<uint64_t>(static_cast<IFeedbackStreamReader*>(s.get())) == address)
                return s.get();
        return nullptr;
    }
    // Compares pointers without reading through the argument, so it can be asked about a stream
    // that has already been destroyed.
    bool IsLiveFeedbackStream(const IFeedbackStreamReader* stream) const override
    {
        for (const auto& s : streams)
            if (s.get() == stream)
                return true;
        return false;
    }
    std::vector<std::unique_ptr<TestStream>> streams;
    int lookups = 0;
};

// The 8 bytes a stream parameter holds for a stream.
inline std::string AddressBytes(const IFeedbackStreamReader* stream)
{
    const uint64_t address = reinterpret_cast<uint64_t>(stream);
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &address, 8);
    return bytes;
}

// The offset lets consecutive blocks join without a phase jump: a block with offset 64 starts
// where the 64 samples before it ended.
inline std::vector<float> Sine(float frequency, float rate, std::size_t count, float amplitude = 1.0f,
                               std::size_t offset = 0)
{
    std::vector<float> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i + offset) / rate));
    return s;
}

// Writes a sine into a stream from its own thread, in 64-sample blocks at
// the pace of `rate`, as the audio thread does, until stopped.
class Producer
{
public:
    Producer(TestStream& stream, float frequency, float rate) : mStream(stream), mFrequency(frequency), mRate(rate) {}
    ~Producer() { Stop(); }
    void Start()
    {
        mThread = std::thread([this] {
            std::size_t offset = 0;
            // Deadlines advance from the previous deadline, not from the current time, so a late
            // wake-up is caught up and the average rate holds. At 48 kHz a block lasts 64 / 48000
            // s, about 1.33 ms.
            auto next = std::chrono::steady_clock::now();
            const auto block = std::chrono::duration<double>(64.0 / mRate);
            while (!mStop.load()) {
                const std::vector<float> samples = Sine(mFrequency, mRate, 64, 1.0f, offset);
                std::size_t done = 0;
                // A full ring takes only part of a block, so the rest is offered again. Testing
                // the stop flag here too keeps Stop from waiting for ever when nobody reads.
                while (done < samples.size() && !mStop.load()) {
                    done += mStream.ring.Write(samples.data() + done, samples.size() - done);
                    if (done < samples.size())
                        std::this_thread::yield();
                }
                offset += 64;
                written += 64;
                next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(block);
                std::this_thread::sleep_until(next);
            }
        });
    }
    void Stop()
    {
        // The flag has to be set before the join, or the thread would not end. A second call finds
        // nothing to join, so the destructor may follow an explicit Stop. The flag is not cleared
        // again: one Producer serves one run.
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }
    std::atomic<std::size_t> written{0};

private:
    TestStream& mStream;
    float mFrequency, mRate;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace SpectrumTest
