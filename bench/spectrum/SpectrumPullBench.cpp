// A two-channel spectrum analyser of 600 x 300 (window 16,384 at 48 kHz,
// the default 10 ms pull period) whose streams a producer thread fills at
// 48 kHz in blocks of 64 samples, as the audio thread does. Each iteration
// waits for the next 10 ms tick and pulls: reported are the time of the
// pull (reading both rings, completing and transforming the frames, the
// hand-over to the display copy), the frames per tick, and the allocations
// made on the pulling thread per tick.
// The run lasts QV_BENCH_SECONDS (5 by default).
//
// A second benchmark times one completed frame per pull (hop 8,192 samples
// waiting in each ring): the transform and the reduction to the display
// points alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "testsupport/AllocationCounter.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/widgets/spectrum/Spectrum.h"
#include "wrapperlib/KorvaneProcessor/SpscRing.h"


namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

constexpr float kRate = 48000.0f;

class Stream : public IFeedbackStreamReader
{
public:
    Stream() : ring(static_cast<size_t>(0.2f * kRate) + 1) {}
    float GetSampleRate() const override { return kRate; }
    size_t GetAvailable() const override { return ring.GetAvailable(); }
    size_t Read(float* d, size_t n) override { return ring.Read(d, n); }
    void Discard() override { ring.Discard(); }
    Korvane::WrapperLib::CircularBuffer ring;
};

class Lookup : public IFeedbackStreamLookup
{
public:
    IFeedbackStreamReader* FindFeedbackStream(DataView bytes) override
    {
        const uint64_t a = StreamAddressOf(bytes);
        for (Stream& s : streams)
            if (reinterpret_cast<uint64_t>(static_cast<IFeedbackStreamReader*>(&s)) == a)
                return &s;
        return nullptr;
    }
    bool IsLiveFeedbackStream(const IFeedbackStreamReader* s) const override
    {
        return s == &streams[0] || s == &streams[1];
    }
    Stream streams[2];
};

// A stream parameter holding a stream's address.
class StreamParam : public IParameterController
{
public:
    StreamParam(int id, const IFeedbackStreamReader* stream) : mId(id), mBytes(8, 0)
    {
        const uint64_t a = reinterpret_cast<uint64_t>(stream);
        std::memcpy(mBytes.data(), &a, 8);
    }
    float GetValue() const override { return 0.0f; }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    std::string GetValueText() const override { return {}; }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float, bool) override {}
    int32_t GetParamId() const override { return mId; }
    bool IsData() const override { return true; }
    bool IsStreamParam() const override { return true; }
    int32_t GetDataSize() const override { return 8; }
    DataView GetData() const override { return {mBytes.data(), 8}; }

private:
    int mId;
    std::vector<uint8_t> mBytes;
    std::string mName = "stream";
    std::vector<std::string> mItems;
};

class Generator : public IParameterControllerGenerator
{
public:
    explicit Generator(Lookup& l) : lookup(l) {}
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        return new StreamParam(id, &lookup.streams[id]);
    }
    void RebindParameterController(IParameterController*, int) override {}
    Lookup& lookup;
};

// Two sines (1 kHz and 3 kHz) in 64-sample blocks at the pace of 48 kHz.
class Producer
{
public:
    explicit Producer(Lookup& l) : mLookup(l)
    {
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < mTable[c].size(); ++i)
                mTable[c][i] = std::sin(2.0f * 3.14159265f * (c == 0 ? 1000.0f : 3000.0f) * static_cast<float>(i) / kRate);
        mThread = std::thread([this] { Run(); });
    }
    ~Producer()
    {
        mStop = true;
        mThread.join();
    }

private:
    void Run()
    {
        auto next = std::chrono::steady_clock::now();
        const auto block = std::chrono::nanoseconds(static_cast<long>(64.0 / kRate * 1e9));
        std::size_t offset = 0;
        while (!mStop.load()) {
            for (int c = 0; c < 2; ++c)
                mLookup.streams[c].ring.Write(mTable[c].data() + offset, 64);
            offset = (offset + 64) % 4800;  // 4800 samples hold whole periods of both
            next += block;
            std::this_thread::sleep_until(next);
        }
    }
    Lookup& mLookup;
    std::array<std::vector<float>, 2> mTable{std::vector<float>(4800 + 64), std::vector<float>(4800 + 64)};
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

struct Bench
{
    Bench() : generator(lookup), spectrum("spectrum", &generator, std::vector<int>{0, 1}, 4.0f)
    {
        spectrum.setBounds(0, 0, 600, 300);
        spectrum.UpdateChildrenBounds();
        spectrum.SetFeedbackStreamLookup(&lookup);
        spectrum.StopTicking();  // the bench pulls itself
    }
    Lookup lookup;
    Generator generator;
    Spectrum spectrum;
};

double Seconds()
{
    const char* s = std::getenv("QV_BENCH_SECONDS");
    return s != nullptr ? std::atof(s) : 5.0;
}

void PullTicksFedAt48kHz(benchmark::State& state)
{
    Bench b;
    Producer producer(b.lookup);
    long ticks = 0, frames = 0, allocations = 0;
    double totalUs = 0.0, maxUs = 0.0;
    auto next = std::chrono::steady_clock::now();
    const auto end = next + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(Seconds()));
    for (auto _ : state) {
        while (std::chrono::steady_clock::now() < end) {
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            const long before = Korvane::TestSupport::CountedAllocations();
            Korvane::TestSupport::CountAllocationsOnThisThread(true);
            const auto t0 = std::chrono::steady_clock::now();
            frames += b.spectrum.Pull();
            const auto t1 = std::chrono::steady_clock::now();
            Korvane::TestSupport::CountAllocationsOnThisThread(false);
            // The first ticks size nothing: all buffers are made when the
            // stream binds.
            allocations += Korvane::TestSupport::CountedAllocations() - before;
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
            totalUs += us;
            maxUs = std::max(maxUs, us);
            ++ticks;
        }
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["pull_us_mean"] = ticks > 0 ? totalUs / static_cast<double>(ticks) : 0.0;
    state.counters["pull_us_max"] = maxUs;
    state.counters["frames_per_tick"] = ticks > 0 ? static_cast<double>(frames) / static_cast<double>(ticks) : 0.0;
    state.counters["allocs_per_tick"] = ticks > 0 ? static_cast<double>(allocations) / static_cast<double>(ticks) : 0.0;
    state.counters["transforms"] = static_cast<double>(b.spectrum.GetAnalysis().GetTransformCount());
}

void OneFramePerChannel(benchmark::State& state)
{
    Bench b;
    std::vector<float> hop(8192);
    for (std::size_t i = 0; i < hop.size(); ++i)
        hop[i] = std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / kRate);
    // The first frame.
    for (int k = 0; k < 2; ++k) {
        for (auto& s : b.lookup.streams)
            s.ring.Write(hop.data(), hop.size());
        b.spectrum.Pull();
    }
    long allocations = 0, pulls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& s : b.lookup.streams)
            s.ring.Write(hop.data(), hop.size());
        state.ResumeTiming();
        const long before = Korvane::TestSupport::CountedAllocations();
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        benchmark::DoNotOptimize(b.spectrum.Pull());
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
        allocations += Korvane::TestSupport::CountedAllocations() - before;
        ++pulls;
    }
    state.counters["allocs_per_pull"] = pulls > 0 ? static_cast<double>(allocations) / static_cast<double>(pulls) : 0.0;
}

}  // namespace

BENCHMARK(PullTicksFedAt48kHz)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OneFramePerChannel)->Unit(benchmark::kMicrosecond);
