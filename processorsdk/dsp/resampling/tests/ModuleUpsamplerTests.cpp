#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Module.h"
#include "resampling/ModuleUpsampler.h"

using namespace Korvane::dsp;

namespace {

// Copies input 0 to every output, records its setup and what it was handed,
// and echoes each MIDI event to the MIDI output.
class Child : public UnitModule
{
public:
    static constexpr uint32_t kNumParams = 3;
    Child() : UnitModule({}, {}, 2, 9)
    {
        AppendParameter(ModuleParam("A"));
        AppendParameter(ModuleParam("B"));
        AppendParameter(ModuleParam("C"));
    }
    bool SetParameterNormalized(uint32_t id, float v) override
    {
        ++sets;
        return UnitModule::SetParameterNormalized(id, v);
    }
    void Prepare(float rate, uint32_t block) override
    {
        preparedRate = rate;
        preparedBlock = block;
    }
    void DoReset(bool) override {}
    bool ProcessParams(ProcessContext&) override { return true; }
    bool Process(ProcessContext& c) override
    {
        frames = c.numFrames;
        seenOffsets.clear();
        if (c.midiIn != nullptr)
            for (uint32_t i = 0; i < c.midiIn->count; ++i) {
                seenOffsets.push_back(c.midiIn->events[i].sampleOffset);
                if (c.midiOut != nullptr)
                    c.midiOut->PushShort(0x90, 60, 1, c.midiIn->events[i].sampleOffset);
            }
        for (uint32_t k = 0; k < c.numOutputs; ++k) {
            if (c.outputs[k] == nullptr)
                continue;
            for (uint32_t i = 0; i < c.numFrames; ++i)
                c.outputs[k][i] = c.inputs[0] != nullptr ? c.inputs[0][i] : 0.0f;
        }
        return true;
    }

    float preparedRate = 0.0f;
    uint32_t preparedBlock = 0;
    uint32_t frames = 0;
    int sets = 0;
    std::vector<int32_t> seenOffsets;
};

using Upsampler = ModuleUpsampler<Child>;
constexpr uint32_t kFilterType = Child::kNumParams;
constexpr uint32_t kFactor = Child::kNumParams + 1;

struct Host
{
    explicit Host(uint32_t block) : in(block, 1.0f), out(9, std::vector<float>(block, 0.0f))
    {
        ins[0] = ins[1] = in.data();
        for (int k = 0; k < 9; ++k)
            outs[k] = out[k].data();
        context.inputs = ins;
        context.outputs = outs;
        context.numInputs = 2;
        context.numOutputs = 9;
        context.numFrames = block;
    }
    void Run(Upsampler& u) { RunModule(u, context); }

    std::vector<float> in;
    std::vector<std::vector<float>> out;
    float* ins[2];
    float* outs[9];
    ProcessContext context;
};

TEST(ModuleUpsampler, DefaultIsFactorTwoIIR)
{
    Upsampler u;
    u.SetAdaptive(true);
    u.Init(48000.0f, 16);
    EXPECT_EQ(u.EffectiveFactor(), 2u);
    EXPECT_EQ(u.GetLatency(), 4u);
    EXPECT_EQ(u.GetChildModule().preparedRate, 96000.0f);
    EXPECT_EQ(u.GetChildModule().preparedBlock, 32u);
    Host h(16);
    for (int b = 0; b < 200; ++b)
        h.Run(u);
    EXPECT_EQ(u.GetChildModule().frames, 32u);
    // A constant passes at unit level through both converters.
    EXPECT_NEAR(h.out[0][15], 1.0f, 2e-3f);
    EXPECT_NEAR(h.out[8][15], 1.0f, 2e-3f);
    u.Shutdown();
}

struct OfflineCase
{
    float rate;
    bool adaptive;
    float filterType;
    float factorIndex;
    uint32_t factor;
    uint32_t latency;
};

// Offline changes take effect in the same block, without a fade.
TEST(ModuleUpsampler, OfflineChangesTakeEffectAtOnce)
{
    const OfflineCase cases[] = {
        {48000, true, 1, 0, 2, 48},  // FIR at factor 2: 97 taps
        {48000, true, 0, 1, 4, 5},   {48000, true, 1, 3, 8, 48},
        {96000, true, 0, 0, 1, 0},   // adaptive at 96 kHz: 2 -> 1, plain copies
        {96000, true, 1, 3, 4, 48},  {96000, false, 0, 2, 6, 5},
    };
    for (const auto& c : cases) {
        Upsampler u;
        u.SetAdaptive(c.adaptive);
        u.Init(c.rate, 16);
        Host h(16);
        h.context.offline = 1;
        h.Run(u);
        u.SetParameterValue(kFilterType, c.filterType);
        u.SetParameterValue(kFactor, c.factorIndex);
        h.Run(u);
        EXPECT_TRUE(u.IsEnabled());
        EXPECT_EQ(u.GetCurrent()->factor, c.factor) << c.rate << " " << c.factorIndex;
        EXPECT_EQ(u.GetLatency(), c.latency) << c.rate << " " << c.factorIndex;
        EXPECT_EQ(u.GetChildModule().preparedRate, c.rate * static_cast<float>(c.factor));
        EXPECT_EQ(u.GetChildModule().frames, 16u * c.factor);
        if (c.factor == 1) {
            for (int i = 0; i < 16; ++i)
                h.in[i] = static_cast<float>(i) * 0.1f;
            h.Run(u);
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(h.out[0][i], h.in[i]);
        }
        u.Shutdown();
    }
}

// In real time: fade out over 20 ms, silence while the worker builds, then a
// 20 ms fade in; child parameters set meanwhile are applied once, last value.
TEST(ModuleUpsampler, RealTimeChangeFadesAndRebuildsOnTheWorker)
{
    Upsampler u;
    u.Init(48000.0f, 16);
    Host h(16);
    for (int b = 0; b < 100; ++b)
        h.Run(u);
    EXPECT_NEAR(h.out[0][15], 1.0f, 2e-3f);

    u.SetParameterValue(kFactor, 1.0f);  // factor 4
    int fadeBlocks = 0;
    float previous = 2.0f;
    while (u.IsEnabled() && fadeBlocks < 200) {
        h.Run(u);
        EXPECT_LE(h.out[0][15], previous + 1e-6f);
        previous = h.out[0][15];
        ++fadeBlocks;
    }
    // 20 ms at 48 kHz = 960 samples = 60 blocks of 16.
    EXPECT_NEAR(fadeBlocks, 60, 1);
    EXPECT_EQ(h.out[0][15], 0.0f);
    EXPECT_EQ(u.GetLatency(), 1u);
    EXPECT_TRUE(u.TakeLatencyChanged());  // the first activation set it
    EXPECT_FALSE(u.TakeLatencyChanged());

    const int setsBefore = u.GetChildModule().sets;
    u.SetParameterNormalized(0, 0.2f);
    u.SetParameterNormalized(0, 0.7f);
    EXPECT_EQ(u.GetChildModule().sets, setsBefore);

    // While disabled the outputs are left as they are.
    for (auto& o : h.out)
        std::fill(o.begin(), o.end(), 5.0f);
    int waited = 0;
    while (!u.IsEnabled() && waited < 2000) {
        h.Run(u);
        if (!u.IsEnabled()) {
            EXPECT_EQ(h.out[0][0], 5.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ++waited;
    }
    ASSERT_TRUE(u.IsEnabled());
    EXPECT_EQ(u.GetChildModule().sets, setsBefore + 1);
    EXPECT_EQ(u.GetChildModule().GetParameterNormalized(0), 0.7f);
    EXPECT_EQ(u.GetLatency(), 5u);
    EXPECT_TRUE(u.TakeLatencyChanged());
    EXPECT_EQ(u.GetChildModule().preparedRate, 192000.0f);

    int inBlocks = 1;
    while (!(u.GetFadeGain().current == 1.0f) && inBlocks < 200) {
        h.Run(u);
        ++inBlocks;
    }
    EXPECT_NEAR(inBlocks, 60, 1);
    for (int b = 0; b < 50; ++b)
        h.Run(u);
    EXPECT_NEAR(h.out[0][15], 1.0f, 2e-3f);
    u.Shutdown();
}

// An instance at 96 kHz with the adaptive flag and the list {2, 4, 6, 8}
// runs its child at 1, 2, 3 and 4 times the rate. Every setting, with either
// filter family, passes a low tone at unit level with the table's latency;
// factor 1 copies and never silences.
TEST(ModuleUpsampler, HalvedFactorsAtDoubledRatePassAudio)
{
    struct Case
    {
        float filterType;
        float factorIndex;
        uint32_t factor;
        uint32_t latency;
    };
    const Case cases[] = {
        {0, 0, 1, 0}, {0, 1, 2, 4}, {0, 2, 3, 5}, {0, 3, 4, 5},
        {1, 0, 1, 0}, {1, 1, 2, 48}, {1, 2, 3, 48}, {1, 3, 4, 48},
    };
    const uint32_t block = 16;
    for (const auto& c : cases) {
        Upsampler u;
        u.SetAdaptive(true);
        u.SetParameterValue(kFilterType, c.filterType);
        u.SetParameterValue(kFactor, c.factorIndex);
        u.Init(96000.0f, block);
        ASSERT_TRUE(u.IsEnabled());
        EXPECT_EQ(u.GetCurrent()->factor, c.factor) << c.filterType << " " << c.factorIndex;
        EXPECT_EQ(u.GetLatency(), c.latency) << c.filterType << " " << c.factorIndex;
        EXPECT_EQ(u.GetChildModule().preparedRate, 96000.0f * static_cast<float>(c.factor));

        Host h(block);
        const int blocks = 150;
        double inEnergy = 0.0, outEnergy = 0.0;
        for (int b = 0; b < blocks; ++b) {
            for (uint32_t i = 0; i < block; ++i)
                h.in[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * (b * block + i) / 96000.0));
            h.Run(u);
            if (b < 50)
                continue;
            for (uint32_t i = 0; i < block; ++i) {
                inEnergy += static_cast<double>(h.in[i]) * h.in[i];
                outEnergy += static_cast<double>(h.out[0][i]) * h.out[0][i];
            }
            if (c.factor == 1) {
                for (uint32_t i = 0; i < block; ++i)
                    ASSERT_EQ(h.out[0][i], h.in[i]) << "factor 1 is a plain copy";
            }
        }
        EXPECT_NEAR(std::sqrt(outEnergy / inEnergy), 1.0, 0.01) << c.filterType << " " << c.factorIndex;
        u.Shutdown();
    }
}

// Child values sent before the first Prepare reach the child once it has
// been built, one set per id with its last value; the module's own
// parameters set before Prepare choose what is built.
TEST(ModuleUpsampler, ValuesSetBeforeFirstPrepareAreApplied)
{
    Upsampler u;
    EXPECT_TRUE(u.SetParameterNormalized(0, 0.7f));
    EXPECT_TRUE(u.SetParameterNormalized(2, 0.3f));
    EXPECT_TRUE(u.SetParameterNormalized(0, 0.9f));
    u.SetParameterValue(kFactor, 1.0f);  // factor 4
    EXPECT_EQ(u.GetChildModule().sets, 0);

    u.Init(48000.0f, 16);
    ASSERT_TRUE(u.IsEnabled());
    EXPECT_EQ(u.GetChildModule().preparedRate, 192000.0f);
    EXPECT_EQ(u.GetChildModule().sets, 2);
    EXPECT_EQ(u.GetChildModule().GetParameterNormalized(0), 0.9f);
    EXPECT_EQ(u.GetChildModule().GetParameterNormalized(1), 0.0f);
    EXPECT_EQ(u.GetChildModule().GetParameterNormalized(2), 0.3f);
    EXPECT_EQ(u.GetParameterNormalized(0), 0.9f);

    // Applied once: a further Prepare does not apply them again, and values
    // sent while enabled go straight to the child.
    u.Prepare(48000.0f, 16);
    EXPECT_EQ(u.GetChildModule().sets, 2);
    u.SetParameterNormalized(1, 0.4f);
    EXPECT_EQ(u.GetChildModule().sets, 3);
    EXPECT_EQ(u.GetChildModule().GetParameterNormalized(1), 0.4f);
    u.Shutdown();
}

// A Prepare that arrives while a rebuild is pending keeps the child values
// that waited for it.
TEST(ModuleUpsampler, PrepareDuringRebuildKeepsPendingValues)
{
    Upsampler u;
    u.Init(48000.0f, 16);
    Host h(16);
    h.Run(u);
    u.SetParameterValue(kFactor, 2.0f);  // factor 6, faded in real time
    int guard = 0;
    while (u.IsEnabled() && guard++ < 200)
        h.Run(u);
    ASSERT_FALSE(u.IsEnabled());
    u.SetParameterNormalized(1, 0.6f);
    u.Prepare(48000.0f, 16);
    ASSERT_TRUE(u.IsEnabled());
    EXPECT_EQ(u.GetChildModule().GetParameterNormalized(1), 0.6f);
    EXPECT_EQ(u.GetCurrent()->factor, 6u);
    u.Shutdown();
}

TEST(ModuleUpsampler, MidiOffsetsScaleWithTheFactor)
{
    Upsampler u;
    u.SetFactorList({4});
    u.Init(48000.0f, 16);
    EngineMidiQueue in, out;
    in.PushShort(0x90, 60, 100, 3);
    in.PushShort(0x80, 60, 0, 15);
    Host h(16);
    h.context.midiIn = &in;
    h.context.midiOut = &out;
    h.Run(u);
    EXPECT_EQ(u.GetChildModule().seenOffsets, (std::vector<int32_t>{12, 60}));
    ASSERT_EQ(out.count, 2u);
    EXPECT_EQ(out.events[0].sampleOffset, 3);
    EXPECT_EQ(out.events[1].sampleOffset, 15);
    EXPECT_EQ(in.events[0].sampleOffset, 3);  // the caller's queue is untouched
    u.Shutdown();
}

TEST(ModuleUpsampler, ParametersFollowTheChildsIds)
{
    Upsampler u;
    ParamNameWriter w;
    char buffer[64];
    w.capacity = sizeof buffer;
    w.buffer = buffer;
    u.GetParameterName(kFilterType, w);
    EXPECT_STREQ(buffer, "Filter Type");
    ParamNameWriter w2;
    w2.capacity = sizeof buffer;
    w2.buffer = buffer;
    u.GetParameterName(kFactor, w2);
    EXPECT_STREQ(buffer, "Upsampling Factor");
    EXPECT_EQ(Upsampler::kNumParams, 5u);
}

} // namespace

namespace {

// A child whose set-up takes a while and which records whether it was shut
// down while a set-up was still running on another thread.
class SlowChild : public Child
{
public:
    void Prepare(float rate, uint32_t block) override
    {
        preparing.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Child::Prepare(rate, block);
        preparing.store(false);
    }
    void Shutdown() override
    {
        if (preparing.load())
            overlapped.store(true);
    }

    std::atomic<bool> preparing{false};
    std::atomic<bool> overlapped{false};
};

}  // namespace

// Shutting down while the worker rebuilds (and so sets up the child) joins the
// worker first: the child is never shut down in the middle of its set-up.
TEST(ModuleUpsampler, ShutdownWaitsForARebuildBeforeShuttingTheChildDown)
{
    ModuleUpsampler<SlowChild> u;
    u.Init(48000.0f, 16);
    std::vector<float> in(16, 1.0f);
    std::vector<std::vector<float>> out(9, std::vector<float>(16, 0.0f));
    float* ins[2] = {in.data(), in.data()};
    float* outs[9];
    for (int k = 0; k < 9; ++k)
        outs[k] = out[k].data();
    ProcessContext context;
    context.inputs = ins;
    context.outputs = outs;
    context.numInputs = 2;
    context.numOutputs = 9;
    context.numFrames = 16;

    u.SetParameterValue(kFactor, 1.0f);
    // Run the fade out; the rebuild then starts on the worker.
    for (int b = 0; b < 200 && u.IsEnabled(); ++b)
        RunModule(u, context);
    ASSERT_FALSE(u.IsEnabled());
    for (int i = 0; i < 200 && !u.GetChildModule().preparing.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    u.Shutdown();
    EXPECT_FALSE(u.GetChildModule().overlapped.load());
}

namespace {

// Records on which threads the child is sized and reset.
class ThreadRecordingChild : public Child
{
public:
    void Prepare(float rate, uint32_t block) override
    {
        Child::Prepare(rate, block);
        std::lock_guard<std::mutex> lock(mutex);
        prepareThreads.push_back(std::this_thread::get_id());
    }
    void DoReset(bool) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        resetThreads.push_back(std::this_thread::get_id());
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        prepareThreads.clear();
        resetThreads.clear();
    }

    std::mutex mutex;
    std::vector<std::thread::id> prepareThreads;
    std::vector<std::thread::id> resetThreads;
};

}  // namespace

// A real-time rebuild: the worker only sizes the parked child; resets (which
// reach a real child's notes and queues) run on the processing thread, and a
// reset of the module while the rebuild is pending does not reach the child.
TEST(ModuleUpsampler, WorkerOnlySizesTheParkedChildAndTheProcessingThreadResetsIt)
{
    ModuleUpsampler<ThreadRecordingChild> u;
    u.Init(48000.0f, 16);
    Host h(16);
    for (int b = 0; b < 4; ++b)
        RunModule(u, h.context);
    ThreadRecordingChild& child = u.GetChildModule();
    child.Clear();
    const std::thread::id processing = std::this_thread::get_id();

    u.SetParameterValue(kFactor, 1.0f);  // factor 4
    for (int b = 0; b < 200 && u.IsEnabled(); ++b)
        RunModule(u, h.context);
    ASSERT_FALSE(u.IsEnabled());
    u.Reset(true);
    {
        std::lock_guard<std::mutex> lock(child.mutex);
        EXPECT_TRUE(child.resetThreads.empty());
    }
    for (int waited = 0; waited < 2000 && !u.IsEnabled(); ++waited) {
        RunModule(u, h.context);
        if (!u.IsEnabled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(u.IsEnabled());
    EXPECT_EQ(child.preparedRate, 192000.0f);
    EXPECT_EQ(child.preparedBlock, 64u);

    std::lock_guard<std::mutex> lock(child.mutex);
    ASSERT_FALSE(child.prepareThreads.empty());
    for (const auto& id : child.prepareThreads)
        EXPECT_NE(id, processing);
    ASSERT_FALSE(child.resetThreads.empty());
    for (const auto& id : child.resetThreads)
        EXPECT_EQ(id, processing);
}
