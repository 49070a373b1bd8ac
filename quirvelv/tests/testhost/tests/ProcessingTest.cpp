// The audio entry points with a stub engine: output safety limiter, sample
// rates in and out of the engine's range, sample sizes, bus arrangements,
// the engine block's delay, MIDI timing, in-place buffers and engine faults.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "testhost/Signal.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using plugintests::StubPlugin;
using testhost::Channels;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The limiter's curve between +8 and +12 dBFS, written out independently.
float Knee(float x)
{
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    return (1.8548568f - 0.17016234f * s * x) * x - 1.0736517f * s;
}

TEST_F(StubPlugin, OutputLimiterTable)
{
    struct Case {
        const char* engine;  // the engine's constant output
        float expected;
        float tolerance;
    };
    const Case cases[] = {
        {"0.5", 0.5f, 0.0f},
        {"-0.5", -0.5f, 0.0f},
        {"2.5", 2.5f, 0.0f},
        {"2.5118864", 2.5118864f, 0.0f},
        {"3.0", 2.9595f, 1e-4f},
        {"-3.0", -2.9595f, 1e-4f},
        {"4.0", Knee(4.0f), 1e-6f},
        {"5.4502573", 3.9810717f, 1e-5f},
        {"6.0", 3.9810717f, 0.0f},
        {"-6.0", -3.9810717f, 0.0f},
        {"1e30", 3.9810717f, 0.0f},
        // Non-finite samples become 0, subnormals are flushed.
        {"nan", 0.0f, 0.0f},
        {"inf", 0.0f, 0.0f},
        {"-inf", 0.0f, 0.0f},
        {"1e-40", 0.0f, 0.0f},
        {"-1e-40", 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine);
        auto instance = MakeRunning(std::string("mode=constant;value=") + c.engine, 48000.0, 64);
        const Channels out = instance->Render(64 * 8, {64});
        for (const auto& channel : out)
            for (std::size_t i = 64 * 4; i < channel.size(); ++i) {
                ASSERT_TRUE(std::isfinite(channel[i])) << i;
                if (c.tolerance == 0.0f)
                    ASSERT_EQ(channel[i], c.expected) << i;
                else
                    ASSERT_NEAR(channel[i], c.expected, c.tolerance) << i;
            }
    }
}

TEST_F(StubPlugin, RunsAtCommonRatesAndBlockSizes)
{
    struct Case {
        double rate;
        int block;
    };
    for (const Case& c : {Case{44100.0, 32}, Case{44100.0, 1000}, Case{48000.0, 1}, Case{48000.0, 512},
                          Case{96000.0, 64}, Case{96000.0, 4096}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.block << " frames");
        const std::string report = testhost::MakeTempFolder("report") + "/engine.txt";
        auto instance =
            MakeRunning("mode=sine;value=0.5;frequency=997;report=" + report, c.rate, c.block);
        const Channels out = instance->Render(static_cast<int>(c.rate / 4), {c.block});
        EXPECT_TRUE(testhost::AllFinite(out));
        EXPECT_NEAR(testhost::Peak(out, static_cast<std::size_t>(c.rate / 8)), 0.5f, 0.01f);
        EXPECT_NE(ReadFile(report).find("setup " + std::to_string(static_cast<long>(c.rate)) + " "),
                  std::string::npos)
            << ReadFile(report);
    }
}

// Below the engine's range: set-up succeeds, the engine runs at its lowest
// rate, and the plug-in stays silent until a supported rate is set up.
TEST_F(StubPlugin, UnsupportedRateIsSilentThenASupportedOneSounds)
{
    const std::string report = testhost::MakeTempFolder("report") + "/engine.txt";
    auto instance = Make("mode=sine;value=0.5;report=" + report);
    ASSERT_EQ(instance->SetupProcessing(22050.0, 256), kResultOk);
    ASSERT_EQ(instance->SetActive(true), kResultOk);
    instance->SetProcessing(true);
    const Channels low = instance->Render(22050 / 2, {256});
    EXPECT_EQ(testhost::Peak(low), 0.0f);
    EXPECT_NE(ReadFile(report).find("setup 44100 "), std::string::npos) << ReadFile(report);
    EXPECT_EQ(ReadFile(report).find("setup 22050 "), std::string::npos) << ReadFile(report);

    instance->SetProcessing(false);
    ASSERT_EQ(instance->SetActive(false), kResultOk);
    ASSERT_EQ(instance->SetupProcessing(48000.0, 256), kResultOk);
    ASSERT_EQ(instance->SetActive(true), kResultOk);
    instance->SetProcessing(true);
    const Channels good = instance->Render(48000 / 2, {256});
    EXPECT_NEAR(testhost::Peak(good, 4800), 0.5f, 0.01f);
    EXPECT_NE(ReadFile(report).find("setup 48000 "), std::string::npos) << ReadFile(report);
}

// The range comes from the engine: outside it the engine runs at the nearest
// bound and the output is silent; inside it the engine runs at the host's rate.
TEST_F(StubPlugin, EngineRateRangeTable)
{
    struct Case {
        double hostRate;
        long engineRate;
        bool sounds;
    };
    const Case cases[] = {
        {44100.0, 48000, false}, {48000.0, 48000, true}, {96000.0, 96000, true}, {192000.0, 96000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hostRate);
        const std::string report = testhost::MakeTempFolder("report") + "/engine.txt";
        auto instance = MakeRunning("mode=constant;value=0.5;min_rate=48000;max_rate=96000;report=" + report,
                                    c.hostRate, 256);
        const Channels out = instance->Render(4096, {256});
        EXPECT_EQ(testhost::Peak(out, 1024), c.sounds ? 0.5f : 0.0f);
        EXPECT_NE(ReadFile(report).find("setup " + std::to_string(c.engineRate) + " "), std::string::npos)
            << ReadFile(report);
    }
}

TEST_F(StubPlugin, OnlyThirtyTwoBitSamplesAreProcessed)
{
    auto instance = Make("mode=silence");
    EXPECT_EQ(instance->processor->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(instance->processor->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(instance->SetupProcessing(48000.0, 256, kSample64), kResultFalse);
    EXPECT_EQ(instance->SetupProcessing(48000.0, 256, kSample32), kResultOk);
}

TEST_F(StubPlugin, BusArrangementsTable)
{
    using namespace SpeakerArr;
    struct Case {
        std::vector<SpeakerArrangement> ins;
        std::vector<SpeakerArrangement> outs;
        tresult expected;
    };
    const Case cases[] = {
        {{}, {kStereo}, kResultOk},
        {{kStereo}, {kStereo}, kResultOk},
        {{}, {}, kResultOk},
        {{}, {kMono}, kResultFalse},
        {{}, {k51}, kResultFalse},
        {{}, {kEmpty}, kResultFalse},
        {{kMono}, {kStereo}, kResultFalse},
        {{k30Cine}, {kStereo}, kResultFalse},
        {{}, {kStereo, kMono}, kResultOk},  // only the first bus of a side counts
    };
    auto instance = Make("mode=silence");
    for (const Case& c : cases) {
        auto ins = c.ins;
        auto outs = c.outs;
        EXPECT_EQ(instance->processor->setBusArrangements(ins.empty() ? nullptr : ins.data(),
                                                          static_cast<int32>(ins.size()),
                                                          outs.empty() ? nullptr : outs.data(),
                                                          static_cast<int32>(outs.size())),
                  c.expected)
            << ins.size() << " inputs, " << outs.size() << " outputs";
    }
}

TEST_F(StubPlugin, NoTailAndProcessingSwitchesAreAccepted)
{
    auto instance = Make("mode=silence");
    EXPECT_EQ(instance->processor->getTailSamples(), 0u);
    EXPECT_EQ(instance->SetProcessing(true), kResultOk);
    EXPECT_EQ(instance->SetProcessing(false), kResultOk);
}

// The engine always gets blocks of its own size: the output is the input
// delayed by exactly one engine block, whatever the host's block sizes, and
// the latency told to the host is that block.
TEST_F(StubPlugin, EngineBlockDelayTable)
{
    struct Case {
        int engineBlock;
        std::vector<int> hostBlocks;
    };
    const Case cases[] = {
        {44, {64}}, {44, {16}}, {44, {88}}, {44, {512}}, {64, {64}}, {32, {13, 64, 1, 100, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "engine block " << c.engineBlock << ", host block "
                                          << c.hostBlocks.front() << " of " << c.hostBlocks.size());
        auto instance = MakeRunning("mode=passthrough;inputs=2;block=" + std::to_string(c.engineBlock));
        EXPECT_EQ(instance->processor->getLatencySamples(), static_cast<uint32>(c.engineBlock));
        const int total = 2000;
        const Channels in = testhost::Ramp(2, total, 1e-4f);
        const Channels out = instance->Render(total, c.hostBlocks, in);
        ASSERT_EQ(out.size(), 2u);
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i) {
                const float expected = i < c.engineBlock ? 0.0f : in[ch][static_cast<std::size_t>(i - c.engineBlock)];
                ASSERT_EQ(out[ch][static_cast<std::size_t>(i)], expected) << "channel " << ch << " frame " << i;
            }
    }
}

// A host that hands the same buffers for input and output gets the same
// result as one with separate buffers.
TEST_F(StubPlugin, InPlaceBuffersGiveTheSameResult)
{
    const Channels in = testhost::Ramp(2, 1500, 1e-4f);
    auto separate = MakeRunning("mode=passthrough;inputs=2;block=44");
    auto inPlace = MakeRunning("mode=passthrough;inputs=2;block=44");
    const Channels a = separate->Render(1500, {100}, in);
    const Channels b = inPlace->Render(1500, {100}, in, {}, true);
    EXPECT_EQ(a, b);
}

// Notes reach the engine at their frame, one engine block later at the output.
TEST_F(StubPlugin, NotesReachTheEngineAtTheirFrames)
{
    for (int hostBlock : {64, 17, 256}) {
        SCOPED_TRACE(hostBlock);
        auto instance = MakeRunning("mode=notes;value=0.5;block=44");
        const Channels out = instance->Render(1200, {hostBlock}, {},
                                              {{100, true, 60, 0.8f}, {300, true, 64, 0.8f},
                                               {500, false, 60, 0.0f}, {700, false, 64, 0.0f}});
        for (int i = 0; i < 1200; ++i) {
            const float expected = i >= 100 + 44 && i < 700 + 44 ? 0.5f : 0.0f;
            ASSERT_EQ(out[0][static_cast<std::size_t>(i)], expected) << i;
        }
    }
}

// An engine that throws: every block is silent (never the host's old buffer
// contents), processing goes on, and the instance still terminates.
TEST_F(StubPlugin, EngineExceptionGivesSilence)
{
    auto instance = MakeRunning("mode=throw;throw_after=0", 48000.0, 256);
    for (int i = 0; i < 10; ++i) {
        instance->Process(256, nullptr, nullptr, 0.7f);
        ASSERT_EQ(testhost::Peak(instance->outputs[0].channels), 0.0f) << "block " << i;
    }
    instance->SetActive(false);
    EXPECT_EQ(instance->Terminate(), kResultOk);
}

// Zero-frame blocks (parameter flushes), blocks without outputs and silent
// blocks are all accepted, and sound resumes afterwards.
TEST_F(StubPlugin, ZeroFrameAndSilentBlocks)
{
    auto instance = MakeRunning("mode=notes;value=0.5;block=44", 48000.0, 256);
    testhost::EventList events;
    events.NoteOn(0, 60, 1.0f);
    testhost::ParameterChanges changes;
    changes.Add(0, 0, 0.5);
    changes.Add(12345, 0, 1.0);
    EXPECT_EQ(instance->Process(0, &events, &changes), kResultOk);

    ProcessData none;
    none.numSamples = 128;
    EXPECT_EQ(instance->processor->process(none), kResultOk);

    for (auto& bus : instance->outputs)
        for (auto& channel : bus.channels)
            std::fill(channel.begin(), channel.end(), 0.0f);
    testhost::EventList on;
    on.NoteOn(10, 62, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(instance->Process(256, i == 0 ? &on : nullptr), kResultOk);
    EXPECT_EQ(instance->outputs[0].channels[0].back(), 0.5f);
}

}  // namespace
