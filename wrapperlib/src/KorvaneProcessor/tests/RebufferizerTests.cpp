// The rebufferizer and the engine runners, driven through a processor
// handler over an engine that copies its inputs to its outputs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeEngine.h"
#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::FakeEngine;
using Testing::FakeFactory;

// Wires a fake engine, its factory and a handler together, so that a test can push host blocks
// through the handler and then look at both the output buffers and the blocks the engine recorded.
// Tests queue events first, then call Run, which hands them over with the next block.
class Rig
{
public:
    // Without `fixedHostBlock` the host may send blocks of varying size; with it, a block of
    // another size is refused.
    explicit Rig(FakeEngine::Config config = {}, std::optional<uint32_t> fixedHostBlock = std::nullopt)
        : factory(config), handler("Fake", 66, &factory)
    {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function, which a
        // constructor does not allow.
        EXPECT_TRUE(handler.Initialize(false));
        EXPECT_TRUE(handler.SetUpProcessing(Processor::ProcessSetup{48000.0f}));
        EXPECT_TRUE(handler.SetHostBufferSize(fixedHostBlock));
        engine = factory.last;
        engine->blocks.clear();  // the warm-up block after set-up
        for (int c = 0; c < 2; ++c)
        {
            // 8192 samples is the most one Run can carry. The raw pointers taken below stay valid
            // only while these vectors are not resized.
            in[c].assign(8192, 0.0f);
            out[c].assign(8192, 0.0f);
            inPtr[c] = in[c].data();
            outPtr[c] = out[c].data();
        }
    }

    // Runs one host block of `frames` whose input continues a ramp 1, 2, 3...
    bool Run(uint32_t frames)
    {
        for (uint32_t i = 0; i < frames; ++i)
        {
            // Incremented before use, so the first sample is 1 and a 0 in the output can only be
            // delay, not input. The right channel carries the negated ramp.
            in[0][i] = static_cast<float>(++mRamp);
            in[1][i] = -in[0][i];
        }
        record.audio.inputs = inPtr;
        record.audio.outputs = outPtr;
        record.audio.numInputs = 2;
        record.audio.numOutputs = 2;
        record.audio.numFrames = frames;
        // Run offers no feedback channels; a test that wants them has to fill the record and call
        // the handler itself.
        record.auxOutput.count = 0;
        record.transportV3.transport.sampleRate = 48000.0f;
        record.transportV3.transport.tempo = 120.0f;
        const bool ok = handler.Process(record);
        // The queued events belong to one host block. They are dropped even when the block was
        // refused, so the next Run starts with none.
        record.midiInput.count = 0;
        record.parameterInput.count = 0;
        return ok;
    }

    void AddMidi(int32_t offset, uint8_t note)
    {
        // 0x90 is a MIDI note-on on the first channel, with velocity 100. The offset counts
        // samples from the start of the next host block.
        record.midiInput.events[record.midiInput.count++] = KorvaneMIDIPacket{0x90, note, 100, offset, 3, 0};
    }
    void AddPoint(int32_t id, int32_t offset, float value)
    {
        record.parameterInput.packets[record.parameterInput.count++] = ParameterPacket{id, offset, value};
    }

    // Declared ahead of the handler, which receives its address: members are built in this order
    // and destroyed in reverse.
    FakeFactory factory;
    ProcessorHandler handler;
    FakeEngine* engine = nullptr;
    ProcessDataWithBuffers record;
    std::vector<float> in[2], out[2];
    float* inPtr[2];
    float* outPtr[2];

private:
    // Carries on across calls, so output samples can be compared over several host blocks.
    uint32_t mRamp = 0;
};

TEST(Rebufferizer, HostBlocksLargerThanEngineBlockAreDelayedByOneEngineBlock)
{
    Rig rig;
    std::vector<float> produced;
    for (int call = 0; call < 20; ++call)
    {
        ASSERT_TRUE(rig.Run(64));
        produced.insert(produced.end(), rig.out[0].begin(), rig.out[0].begin() + 64);
    }
    // The first 44 samples are silence, then the ramp follows: sample 44 is 1 and sample 1279 is
    // 1236.
    for (size_t i = 0; i < produced.size(); ++i)
        EXPECT_EQ(produced[i], i < 44 ? 0.0f : static_cast<float>(i - 44 + 1)) << "sample " << i;
    // 1280 samples make 29 whole engine blocks of 44 (1276 samples); the last 4 still wait for
    // more input.
    EXPECT_EQ(rig.engine->blocks.size(), 20u * 64u / 44u);
}

// The engine gets its feedback channels in the blocks of host calls that
// take them, and none in those of calls that do not.
TEST(Rebufferizer, FeedbackChannelsReachTheEngineOnlyWhenTheHostTakesThem)
{
    FakeEngine::Config config;
    config.feedback = 2;
    Rig rig(config);
    std::vector<float> a(8192, 0.0f), b(8192, 0.0f);
    float* feedback[2] = {a.data(), b.data()};
    for (const bool taken : {true, false, true, false}) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        rig.record.auxOutput.count = 2;
        rig.engine->blocks.clear();
        for (int call = 0; call < 3; ++call) {
            // The count stays at 2 either way; the null pointer alone says that the host does not
            // take the channels.
            rig.record.auxOutput.channels = taken ? feedback : nullptr;
            rig.record.audio.inputs = rig.inPtr;
            rig.record.audio.outputs = rig.outPtr;
            rig.record.audio.numInputs = 2;
            rig.record.audio.numOutputs = 2;
            // 88 frames are exactly two engine blocks, so no engine block straddles a call that
            // takes the channels and one that does not.
            rig.record.audio.numFrames = 88;
            rig.record.transportV3.transport.sampleRate = 48000.0f;
            ASSERT_TRUE(rig.handler.Process(rig.record));
        }
        // Without this the loop below would pass on an engine that never ran.
        ASSERT_FALSE(rig.engine->blocks.empty());
        for (const auto& block : rig.engine->blocks)
            EXPECT_EQ(block.feedbackHanded, taken);
    }
}

TEST(Rebufferizer, SmallHostBlocksWaitForAFullEngineBlock)
{
    Rig rig;
    ASSERT_TRUE(rig.Run(16));
    ASSERT_TRUE(rig.Run(16));
    EXPECT_TRUE(rig.engine->blocks.empty());
    // 16 + 16 = 32 samples are short of 44; the third call brings 48, enough for one engine block
    // with 4 left over.
    ASSERT_TRUE(rig.Run(16));
    EXPECT_EQ(rig.engine->blocks.size(), 1u);
    // Overall sample 44 is the first that carries the engine's output.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rig.out[0][i], i < 12 ? 0.0f : static_cast<float>(i - 11)) << i;
}

TEST(Rebufferizer, AlignedFixedHostBlocksAddNoDelay)
{
    // 88 is a multiple of the engine's 44, so each host block can be processed whole, and its
    // output appears in the same call.
    Rig rig({}, 88u);
    for (int call = 0; call < 3; ++call)
    {
        const size_t before = rig.engine->blocks.size();
        ASSERT_TRUE(rig.Run(88));
        EXPECT_EQ(rig.engine->blocks.size() - before, 2u);
        for (int i = 0; i < 88; ++i)
            EXPECT_EQ(rig.out[0][i], rig.in[0][i]);
    }
}

TEST(Rebufferizer, BlockOtherThanTheFixedHostBlockIsRefused)
{
    Rig rig({}, 128u);
    // The report is shared by the whole process, so counts left by earlier tests are taken out
    // first.
    AudioThreadReport::Instance().Take(AudioThreadReport::kHostBlockMismatch);
    EXPECT_FALSE(rig.Run(100));
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kHostBlockMismatch), 1u);
    EXPECT_TRUE(rig.engine->blocks.empty());
}

TEST(Rebufferizer, MidiEventsLandWhereTheyFallInEngineBlocks)
{
    Rig rig;
    ASSERT_TRUE(rig.Run(30));  // fill position 30
    rig.AddMidi(10, 60);
    rig.AddMidi(20, 61);
    // The first event falls at 30 + 10 = 40, inside the first engine block; the second at 30 + 20
    // = 50, which is sample 6 of the next.
    ASSERT_TRUE(rig.Run(64));
    ASSERT_EQ(rig.engine->blocks.size(), 2u);
    ASSERT_EQ(rig.engine->blocks[0].midi.size(), 1u);
    EXPECT_EQ(rig.engine->blocks[0].midi[0].data1, 60);
    EXPECT_EQ(rig.engine->blocks[0].midi[0].sampleOffset, 40);
    ASSERT_EQ(rig.engine->blocks[1].midi.size(), 1u);
    EXPECT_EQ(rig.engine->blocks[1].midi[0].data1, 61);
    EXPECT_EQ(rig.engine->blocks[1].midi[0].sampleOffset, 6);
}

TEST(Rebufferizer, EventPastTheBlockEndGoesToTheLastSample)
{
    Rig rig;
    // An offset beyond the 44 frames is moved to sample 43, so the note is late or early but not
    // lost.
    rig.AddMidi(500, 60);
    ASSERT_TRUE(rig.Run(44));
    ASSERT_EQ(rig.engine->blocks.size(), 1u);
    ASSERT_EQ(rig.engine->blocks[0].midi.size(), 1u);
    EXPECT_EQ(rig.engine->blocks[0].midi[0].sampleOffset, 43);
}

TEST(Rebufferizer, AutomationIsSampledOncePerEngineBlock)
{
    Rig rig;
    rig.AddPoint(1, 0, 0.0f);
    rig.AddPoint(1, 64, 1.0f);
    ASSERT_TRUE(rig.Run(128));
    // The first call completes only two engine blocks (88 samples); the third needs 4 samples of
    // this one.
    ASSERT_TRUE(rig.Run(128));
    ASSERT_GE(rig.engine->blocks.size(), 3u);
    // The values at the block starts 0, 44 and 88: the line between the points gives 44/64 =
    // 0.6875, and after the last point its value holds.
    const float expected[3] = {0.0f, 44.0f / 64.0f, 1.0f};
    for (int b = 0; b < 3; ++b)
    {
        // Outside the range of the points, so a block that received no value for the parameter
        // fails the comparison.
        float seen = -1.0f;
        for (const auto& p : rig.engine->blocks[static_cast<size_t>(b)].parameters)
            if (p.id == 1)
                seen = p.value;
        EXPECT_FLOAT_EQ(seen, expected[b]) << "engine block " << b;
    }
}

TEST(Rebufferizer, SeveralPointsAtTheStartPassUnchangedInOrder)
{
    Rig rig;
    // Points that share an offset are neither merged nor reordered; the engine sees all three.
    rig.AddPoint(2, 0, 0.1f);
    rig.AddPoint(2, 0, 0.2f);
    rig.AddPoint(2, 0, 0.3f);
    ASSERT_TRUE(rig.Run(44));
    ASSERT_EQ(rig.engine->blocks.size(), 1u);
    std::vector<float> seen;
    for (const auto& p : rig.engine->blocks[0].parameters)
        if (p.id == 2)
            seen.push_back(p.value);
    EXPECT_EQ(seen, (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST(Rebufferizer, ParameterIdMinusOneIsCountedNotSent)
{
    Rig rig;
    AudioThreadReport::Instance().Take(AudioThreadReport::kParamIdMinusOne);
    rig.AddPoint(-1, 0, 0.5f);
    // The block itself still succeeds; only the point is left out.
    ASSERT_TRUE(rig.Run(44));
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kParamIdMinusOne), 1u);
    ASSERT_EQ(rig.engine->blocks.size(), 1u);
    EXPECT_TRUE(rig.engine->blocks[0].parameters.empty());
}

TEST(Rebufferizer, EngineOutputPacketsBeyondRoomAreCounted)
{
    FakeEngine::Config config;
    config.outputPackets = 5000;
    Rig rig(config);
    AudioThreadReport::Instance().Take(AudioThreadReport::kOutputParametersLost);
    ASSERT_TRUE(rig.Run(44));
    // Of the 5000 packets 4096 find room, and the remaining 904 are counted while the block still
    // succeeds.
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kOutputParametersLost), 904u);
}

// The refusals are written to the standard output with both counts.
TEST(Rebufferizer, ARefusalIsWrittenWithTheRecordsAndTheEnginesCounts)
{
    FakeEngine::Config config;
    config.outputs = 1;
    config.inputs = 1;
    Rig rig(config);
    // Empties what is pending, so the captured text comes from the refusal below.
    AudioThreadReport::Instance().Flush();
    EXPECT_FALSE(rig.Run(44));
    // Capturing starts after the refused block, which shows that the text is written by Flush and
    // not by the processing call.
    testing::internal::CaptureStdout();
    AudioThreadReport::Instance().Flush();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Data input (2) bigger than rebufferizer init (1)"), std::string::npos) << out;
}

// An engine that asks for more MIDI output buses than the records hold gets
// the ones there are, also in the warm-up block that runs before any host
// block, and writes into each of them.
TEST(Rebufferizer, AnEngineAskingForTooManyMidiOutputBusesGetsTheOnesThereAre)
{
    FakeEngine::Config config;
    config.midiOutputBuses = 6;
    // Built by hand because Rig clears the recorded blocks, and the warm-up block is the one
    // checked here.
    FakeFactory factory(config);
    ProcessorHandler handler("Fake", 66, &factory);
    ASSERT_TRUE(handler.Initialize(false));
    ASSERT_TRUE(handler.SetUpProcessing(Processor::ProcessSetup{48000.0f}));
    ASSERT_NE(factory.last, nullptr);
    ASSERT_FALSE(factory.last->blocks.empty()) << "the warm-up block";
    for (const auto& block : factory.last->blocks)
        EXPECT_EQ(block.midiBuses, ProcessDataWithBuffers::kMaxMidiBuses);
}

TEST(Rebufferizer, ChannelCountsBeyondTheEngineAreRefused)
{
    FakeEngine::Config config;
    config.outputs = 1;
    config.inputs = 1;
    Rig rig(config);
    AudioThreadReport::Instance().Take(AudioThreadReport::kChannelMismatch);
    EXPECT_FALSE(rig.Run(44));
    // Inputs and outputs both exceed the engine's single channel, yet the refused block counts
    // once.
    EXPECT_EQ(AudioThreadReport::Instance().Take(AudioThreadReport::kChannelMismatch), 1u);
}

} // namespace
} // namespace Korvane::WrapperLib
