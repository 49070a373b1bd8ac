// The processor adapter over a small recording engine: index translation,
// MIDI queueing, the tool-tip exchange, data parameters, the process record
// and the refusal of bad host input.
#include "adapter/DsplibProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/AllocationCounter.h"
#include "tools/OutputPacketManager.h"

using namespace Korvane::Processor;
using Korvane::dsp::EngineMidiQueue;
using Korvane::dsp::ParamNameWriter;
using Korvane::dsp::ProcessContext;

namespace {

// A data parameter as the engine hands it out: a byte count and a pointer to storage that stays
// with the engine. The defaults, size 0 and null, are the answer for a parameter that carries no
// data.
struct DataView {
    std::uint64_t size = 0;
    const void* data = nullptr;
};

// Ten parameters "P0".."P9"; P7 has a 257-character name; P4 is a 4-byte
// data parameter. Records what reaches it.
struct RecordingEngine {
    // The adapter adds two parameters of its own behind these: index 10 takes a tool-tip request
    // and index 11 carries its text. That is why the tests expect 12 parameters and a refusal at
    // index 12.
    static constexpr std::uint32_t kNumParams = 10;

    std::uint32_t maxInputs = 0;
    std::uint32_t maxOutputs = 2;
    bool wasReset = true;
    // Init below leaves this flag alone, so a true value seen after setup was raised by the
    // adapter.
    bool wasHardReset = false;
    bool additionalChanged = false;

    float values[kNumParams] = {};
    float dataValue = 0.0f;
    int initCalls = 0;
    float initRate = 0.0f;
    std::uint32_t initBlock = 0;
    int processCalls = 0;
    int shutdownCalls = 0;
    bool throwInProcess = false;
    std::uint32_t feedbackPerBlock = 0;  // packets pushed by each Process
    bool throwInSet = false;
    std::uint32_t latency = 0;
    bool throwInLatency = false;
    // A shallow copy: its pointers still lead to the adapter's queue and the host's buffers. The
    // MIDI events are therefore copied out separately, so that they can be read after the queue
    // has been emptied.
    ProcessContext lastContext{};
    std::vector<std::uint8_t> lastMidiStatus;
    std::vector<std::int32_t> lastMidiOffsets;
    EngineMidiQueue toEmit;   // copied into the context's MIDI output by Process
    OutputPacketManager packets;

    void Init(float rate, std::uint32_t block)
    {
        ++initCalls;
        initRate = rate;
        initBlock = block;
    }
    void Shutdown() { ++shutdownCalls; }
    // The value is stored exactly as it arrives, without a range check, so the clamping tests see
    // what the adapter passed on. The throw comes before the store and leaves the old value in
    // place.
    bool SetParameterNormalized(std::uint32_t id, float v)
    {
        if (throwInSet)
            throw std::out_of_range("invalid bitset position");
        values[id] = v;
        return true;
    }
    float GetParameterNormalized(std::uint32_t id) { return values[id]; }
    void GetParameterName(std::uint32_t id, ParamNameWriter& w)
    {
        // Nothing is appended, so the writer keeps its length of 0, and the adapter is expected to
        // report the description as failed.
        if (id == 9)
            return;   // nameless
        const std::string name = id == 7 ? std::string(257, 'x') : "P" + std::to_string(id);
        w.Append(name);
    }
    DataView GetParameterData(std::uint32_t id)
    {
        if (id == 4)
            return {4, &dataValue};
        return {};
    }
    // Refuses a size below 4 before reading anything. A larger size is accepted, but 4 bytes are
    // copied whatever it says.
    bool SetParameterData(std::uint32_t id, const void* data, std::uint32_t* size)
    {
        if (id != 4)
            return false;
        if (*size < sizeof(float))
            return false;
        std::memcpy(&dataValue, data, sizeof(float));
        return true;
    }
    // Writes at most the first character, so any further zeros in a tool-tip packet come from the
    // adapter's own buffer.
    void GetToolTipText(std::uint32_t, bool valid, char* text)
    {
        if (valid)
            text[0] = 0;
    }
    bool ProcessParams(ProcessContext&) { return true; }
    bool Process(ProcessContext& c)
    {
        ++processCalls;
        // Throws before any output is written, so silence after a failed block must come from the
        // adapter, not from here.
        if (throwInProcess)
            throw std::out_of_range("invalid bitset position");
        lastContext = c;
        lastMidiStatus.clear();
        lastMidiOffsets.clear();
        for (std::uint32_t i = 0; i < c.midiIn->count; ++i) {
            lastMidiStatus.push_back(c.midiIn->events[i].message[0]);
            lastMidiOffsets.push_back(c.midiIn->events[i].sampleOffset);
        }
        // Fills the main outputs and leaves the aux channels as received. The value 0.5 is exact
        // in binary, so tests may compare with ==. With numOutputs at 0 the array is not touched,
        // so a null array is harmless as long as its count is 0 too.
        for (std::uint32_t ch = 0; ch < c.numOutputs; ++ch)
            for (std::uint32_t i = 0; i < c.numFrames; ++i)
                c.outputs[ch][i] = 0.5f;
        *c.midiOut = toEmit;
        // Ids wrap around at 10, so a count above the number of parameters still pushes valid ids:
        // packet 10 carries id 0 again.
        for (std::uint32_t i = 0; i < feedbackPerBlock; ++i)
            packets.PushParameterPacket(i % kNumParams, 0.25f);
        return true;
    }
    void SetParametersChanged(bool) {}
    std::uint32_t GetLatency()
    {
        if (throwInLatency)
            throw std::runtime_error("no latency");
        return latency;
    }
    bool TakeOutputParameterPackets(ParameterPacket** p, std::int32_t* n) { return packets.TakeParameterPackets(p, n); }
    bool TakeOutputDataPackets(DataPacket** p, std::int32_t* n) { return packets.TakeDataPackets(p, n); }
};

using Processor = DsplibProcessor<RecordingEngine, 1>;

// Keeps each log line as "type:text", so one string comparison checks both the severity number and
// the wording.
struct CollectingHandler : IProcessorHandler {
    std::vector<std::string> lines;
    void Log(const char* text, std::int32_t type) override { lines.push_back(std::to_string(type) + ":" + text); }
    void Dump(const void*, std::uint64_t) override {}
};

// A process record over owned buffers.
struct Block {
    // Samples start at 9.0, a value neither silence (0.0) nor the engine (0.5) produces, so an
    // untouched frame stands out. The record points into this object's own arrays, and a copied
    // Block would still point at the source's, so use it in place. mainOut and auxOut change the
    // counts, not the buffers, and auxOut 0 also makes the aux array null.
    explicit Block(std::uint32_t frames, std::uint32_t mainOut = 2, std::uint32_t auxOut = 2)
        : left(frames, 9.0f), right(frames, 9.0f), auxL(frames, 9.0f), auxR(frames, 9.0f)
    {
        // Must run before the assignments below, which it would otherwise wipe. It leaves the
        // fields not set here at zero or null, the MIDI output and bus fields among them.
        std::memset(&data, 0, sizeof data);
        outs[0] = left.data();
        outs[1] = right.data();
        auxOuts[0] = auxL.data();
        auxOuts[1] = auxR.data();
        data.audio.outputs = outs;
        data.audio.numOutputs = mainOut;
        data.audio.numFrames = frames;
        data.auxOutput.channels = auxOut > 0 ? auxOuts : nullptr;
        data.auxOutput.count = auxOut;
        // Distinct non-zero values: a context filled from a part of the record that is not set
        // here would show 0 instead.
        data.transportV3.transport.tempo = 133.0f;
        data.transportV3.transport.offline = 1;
        data.transportV3.transport.playing = 1;
        data.transportV3.songPosition = 7.5f;
        data.sync.offset = 12;
        data.sync.position = 8.0f;
    }
    std::vector<float> left, right, auxL, auxR;
    float* outs[2];
    float* auxOuts[2];
    KorvaneProcessData data;
};

std::unique_ptr<Processor> MakeProcessor()
{
    // The cast to the concrete type lets the tests reach the engine, the MIDI queue and the
    // information records directly. The unique_ptr takes ownership of the created object.
    return std::unique_ptr<Processor>(static_cast<Processor*>(Processor::Create()));
}

void PrepareAt(Processor& p, float rate)
{
    ProcessSetup s{rate};
    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not the
    // calling test.
    ASSERT_TRUE(p.SetupProcessing(&s));
}

}  // namespace

TEST(DsplibProcessor, InfoBeforeAndAfterInitialize)
{
    auto p = MakeProcessor();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.get()) % 16, 0u);
    const InfoData* info = p->GetInfo();
    // The count is 0 until Initialize has run and 12 afterwards: the engine's 10 plus the
    // adapter's 2.
    EXPECT_EQ(info->mParameterNumber, 0);
    EXPECT_EQ(info->mOutputNumber, 2);
    EXPECT_EQ(info->mInputNumber, 0);
    EXPECT_EQ(info->mAuxOutputNumber, 2);
    // Before any setup the block is the one for the lowest rate, 44100 Hz.
    EXPECT_EQ(info->mBlockSize, 44);
    EXPECT_EQ(info->mVersion, 9);
    EXPECT_EQ(info->mAuxInputNumber, 2);
    EXPECT_EQ(info->mMidiOutputInProcessData, 1);
    EXPECT_EQ(info->mMidiOutputBusNumber, 0);
    EXPECT_EQ(info->mMinSampleRate, 44100.0f);
    EXPECT_EQ(info->mMaxSampleRate, 384000.0f);
    EXPECT_EQ(p->GetInfoObjectV6(), p->mInfo);
    CollectingHandler h;
    ASSERT_TRUE(p->Initialize(&h));
    EXPECT_EQ(p->GetInfo()->mParameterNumber, 12);
    // The older record has to be updated together with the current one.
    EXPECT_EQ(p->mInfoV5.mParameterNumber, 12);
    EXPECT_FALSE(p->IsAsyncLoading());
    EXPECT_FALSE(p->ProcessV6(nullptr));
    EXPECT_TRUE(p->Terminate());
    EXPECT_EQ(p->engine.shutdownCalls, 1);
}

TEST(DsplibProcessor, PreferredBlockSizeForEveryRate)
{
    auto p = MakeProcessor();
    // The block is one millisecond of samples, rounded down: 44100 / 1000 gives 44 and 352800 /
    // 1000 gives 352. Rates outside 44100 to 384000 are clamped first, so 8000 gives 44 and
    // 1000000 gives 384. NaN takes the upper end.
    const struct {
        float rate;
        std::uint32_t block;
    } cases[] = {
        {44100.0f, 44},  {48000.0f, 48},   {88200.0f, 88},     {96000.0f, 96},
        {176400.0f, 176}, {192000.0f, 192}, {352800.0f, 352},   {384000.0f, 384},
        {8000.0f, 44},   {1000000.0f, 384}, {std::numeric_limits<float>::quiet_NaN(), 384},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->GetPreferredBlockSize(c.rate), c.block) << c.rate;
}

// The host is told the engine's own delay on top of the block it re-buffers
// by (the block it writes into the information record).
TEST(DsplibProcessor, LatencyIsTheBlockPlusTheEnginesOwn)
{
    auto p = MakeProcessor();
    PrepareAt(*p, 48000.0f);
    p->mInfo->mBlockSize = 48;
    // 48 for the block plus 192 for the engine gives 240. When the engine throws, its share counts
    // as 0 and 48 remains.
    p->engine.latency = 192;
    EXPECT_EQ(p->GetExtraLatency(), 192u);
    EXPECT_EQ(p->GetLatency(), 240u);
    p->engine.throwInLatency = true;
    EXPECT_EQ(p->GetLatency(), 48u);
}

TEST(DsplibProcessor, SetupInitialisesTheEngineAtTheClampedRate)
{
    auto p = MakeProcessor();
    // 22050 lies below the minimum rate, so the engine must see 44100 and the matching block of
    // 44, not half of it.
    PrepareAt(*p, 22050.0f);
    EXPECT_EQ(p->engine.initCalls, 1);
    EXPECT_EQ(p->engine.initRate, 44100.0f);
    EXPECT_EQ(p->engine.initBlock, 44u);
    EXPECT_TRUE(p->engine.wasHardReset);
    EXPECT_FALSE(p->SetupProcessing(nullptr));
}

TEST(DsplibProcessor, ProcessBeforeSetupIsSilentAndLeavesMidiOutputFields)
{
    auto p = MakeProcessor();
    Block b(48);
    // A non-null pointer and an odd count serve as markers: an early return must leave both
    // exactly as the host set them, while the audio is still cleared.
    KorvaneMIDIPacket hostOwned[1] = {};
    b.data.midiOutput.events = hostOwned;
    b.data.midiOutput.count = 77;
    EXPECT_TRUE(p->Process(&b.data));
    EXPECT_EQ(p->engine.processCalls, 0);
    for (float v : b.left)
        ASSERT_EQ(v, 0.0f);
    for (float v : b.auxR)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(b.data.midiOutput.count, 77u);
    EXPECT_EQ(b.data.midiOutput.events, hostOwned);
}

TEST(DsplibProcessor, ProcessBuildsTheContextFromTheSecondTransportGroup)
{
    auto p = MakeProcessor();
    PrepareAt(*p, 48000.0f);
    Block b(48);
    ASSERT_TRUE(p->Process(&b.data));
    const ProcessContext& c = p->engine.lastContext;
    EXPECT_EQ(c.numFrames, 48u);
    EXPECT_EQ(c.numOutputs, 2u);
    EXPECT_EQ(c.numAuxOutputs, 2u);
    EXPECT_EQ(c.tempo, 133.0f);
    EXPECT_EQ(c.songPosition, 7.5f);
    EXPECT_EQ(c.playing, 1);
    EXPECT_EQ(c.offline, 1u);
    EXPECT_EQ(c.syncOffset, 12u);
    EXPECT_EQ(c.syncPosition, 8.0f);
    EXPECT_EQ(b.left[47], 0.5f);
}

TEST(DsplibProcessor, MidiQueueHolds256EventsAtTheirFrames)
{
    auto p = MakeProcessor();
    PrepareAt(*p, 48000.0f);
    KorvaneMIDIPacket on{0x90, 60, 100, 30, 3, 0};
    KorvaneMIDIPacket off{0x80, 60, 0, 0, 3, 0};
    EXPECT_TRUE(p->PushMidiEvent(&off));
    EXPECT_TRUE(p->PushMidiEvent(&on));
    // With the two pushes above this makes 257 events for 256 places. The last one is dropped, yet
    // the push still reports success.
    for (int i = 0; i < 255; ++i)
        EXPECT_TRUE(p->PushMidiEvent(&on));
    EXPECT_EQ(p->midiInput.count, 256u);
    Block b(48);
    p->Process(&b.data);
    ASSERT_EQ(p->engine.lastMidiStatus.size(), 256u);
    EXPECT_EQ(p->engine.lastMidiStatus[0], 0x80);
    EXPECT_EQ(p->engine.lastMidiStatus[1], 0x90);
    EXPECT_EQ(p->engine.lastMidiOffsets[0], 0);
    EXPECT_EQ(p->engine.lastMidiOffsets[1], 30);
    // The queue is emptied by BeginBlock, so a host that pushes events for the next block has to
    // do so after this call.
    EXPECT_TRUE(p->BeginBlock());
    EXPECT_EQ(p->midiInput.count, 0u);
}

TEST(DsplibProcessor, EngineMidiOutputIsReturnedInTheRecord)
{
    auto p = MakeProcessor();
    PrepareAt(*p, 48000.0f);
    // The event is pushed with 5 as its last argument, yet the returned packet is expected at
    // sample offset 0.
    p->engine.toEmit.PushShort(0x91, 64, 90, 5);
    // The count is raised by hand so that the adapter visits the second slot, whose kind of 0 must
    // keep it out of the record. Two events in, one packet out.
    p->engine.toEmit.count = 2;
    p->engine.toEmit.events[1].kind = 0;   // not a short message: skipped
    Block b(48);
    p->Process(&b.data);
    ASSERT_EQ(b.data.midiOutput.count, 1u);
    const KorvaneMIDIPacket& m = b.data.midiOutput.events[0];
    EXPECT_EQ(m.status, 0x91);
    EXPECT_EQ(m.data1, 64);
    EXPECT_EQ(m.data2, 90);
    EXPECT_EQ(m.sampleOffset, 0);
    EXPECT_EQ(m.length, 3);
    EXPECT_EQ(m.reserved, 0);
}

TEST(DsplibProcessor, HostBusCountNeverReachesPastTheProcessorsBuses)
{
    auto p = MakeProcessor();
    PrepareAt(*p, 48000.0f);
    // All four pointers are valid, so the processor's own bus count of 0 is what must hold the
    // adapter back. The 99 and null would change if a group were written.
    ProcessMidiOutput groups[4] = {{99, nullptr}, {99, nullptr}, {99, nullptr}, {99, nullptr}};
    ProcessMidiOutput* pointers[4] = {&groups[0], &groups[1], &groups[2], &groups[3]};
    Block b(48);
    b.data.midiOutputBuses.buses = pointers;
    b.data.midiOutputBuses.count = 4;   // this processor has no buses
    EXPECT_TRUE(p->Process(&b.data));
    for (const auto& g : groups) {
        EXPECT_EQ(g.count, 99u);
        EXPECT_EQ(g.events, nullptr);
    }
}

TEST(DsplibProcessor, MissingChannelArraysGiveSilenceNotACrash)
{
    struct Case {
        const char* what;
        std::uint32_t mainOut;
        std::uint32_t auxOut;
        bool nullMain;
    };
    const Case cases[] = {
        {"one main output", 1, 2, false},
        {"no aux outputs", 2, 0, false},
        {"aux count with a null aux array", 2, 2, false},
        {"null main array with a count", 2, 2, true},
    };
    for (const auto& c : cases) {
        auto p = MakeProcessor();
        PrepareAt(*p, 48000.0f);
        Block b(48, c.mainOut, c.auxOut);
        // This case is picked by its text, so the string must stay identical to the one in the
        // table. It leaves the count at 2 while the array is null.
        if (std::string(c.what) == "aux count with a null aux array")
            b.data.auxOutput.channels = nullptr;
        if (c.nullMain)
            b.data.audio.outputs = nullptr;
        EXPECT_TRUE(p->Process(&b.data)) << c.what;
        const ProcessContext& ctx = p->engine.lastContext;
        // The count must drop to 0 with a null array, because the engine loops over numOutputs and
        // would dereference the null pointer.
        if (c.nullMain) {
            EXPECT_EQ(ctx.numOutputs, 0u) << c.what;
        }
        // Holds for two cases: the array nulled above, and the aux count of 0, for which Block
        // sets a null array itself.
        if (b.data.auxOutput.channels == nullptr) {
            EXPECT_EQ(ctx.numAuxOutputs, 0u) << c.what;
        }
    }
}

TEST(DsplibProcessor, OverlongHostBlockIsCutToThePreparedBlock)
{
    auto p = MakeProcessor();
    PrepareAt(*p, 48000.0f);
    // 100 frames against a prepared block of 48: the engine fills frames 0 to 47, and frames 48 to
    // 99 must be zeroed, not left at 9.0.
    Block b(100);
    p->Process(&b.data);
    EXPECT_EQ(p->engine.lastContext.numFrames, 48u);
    EXPECT_EQ(b.left[47], 0.5f);
    EXPECT_EQ(b.left[48], 0.0f);
    EXPECT_EQ(b.left[99], 0.0f);
}

TEST(DsplibProcessor, HostValuesAreClampedAndNaNDropped)
{
    auto p = MakeProcessor();
    const struct {
        float in;
        bool accepted;
        float stored;
    } cases[] = {
        {0.25f, true, 0.25f},
        {-3.0f, true, 0.0f},
        {7.0f, true, 1.0f},
        {std::numeric_limits<float>::infinity(), true, 1.0f},
        {-std::numeric_limits<float>::infinity(), true, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
    };
    for (const auto& c : cases) {
        // Starts each case from 0, so a value stored by the previous one cannot pass for this
        // one's result. For NaN the 0 shows that nothing was stored.
        p->engine.values[2] = 0.0f;
        EXPECT_EQ(p->SetParameter(2, c.in), c.accepted) << c.in;
        EXPECT_EQ(p->engine.values[2], c.stored) << c.in;
    }
    EXPECT_FALSE(p->SetParameter(12, 0.5f));
}

TEST(DsplibProcessor, GetParameterFailsOnMinusOneAndNaN)
{
    auto p = MakeProcessor();
    float v = 3.0f;
    p->engine.values[1] = 0.75f;
    EXPECT_TRUE(p->GetParameter(1, &v));
    EXPECT_EQ(v, 0.75f);
    // Both -1 and NaN from the engine mean that there is no value, so the call reports failure.
    p->engine.values[1] = -1.0f;
    EXPECT_FALSE(p->GetParameter(1, &v));
    p->engine.values[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(p->GetParameter(1, &v));
    v = 3.0f;
    EXPECT_TRUE(p->GetParameter(10, &v));   // tool-tip request: value untouched
    EXPECT_EQ(v, 3.0f);
}

TEST(DsplibProcessor, ExceptionsNeverCrossTheInterface)
{
    auto p = MakeProcessor();
    PrepareAt(*p, 48000.0f);
    p->engine.throwInSet = true;
    EXPECT_FALSE(p->SetParameter(3, 0.5f));
    p->engine.throwInProcess = true;
    Block b(48);
    // A failed block still returns true. The host learns of it through silence, whereas a failed
    // SetParameter returns false.
    EXPECT_TRUE(p->Process(&b.data));
    for (float v : b.left)
        ASSERT_EQ(v, 0.0f);
    // The next block works again.
    p->engine.throwInProcess = false;
    EXPECT_TRUE(p->Process(&b.data));
    EXPECT_EQ(b.left[0], 0.5f);
}

TEST(DsplibProcessor, ToolTipRequestYieldsOnePacketBeforeTheEnginesData)
{
    auto p = MakeProcessor();
    const float blockValue = 1.0f;
    p->engine.packets.PushDataPacket(4, 4, &blockValue);
    // The value sent to parameter 10 is a parameter index, here 5, so it is not clamped to 1 as
    // ordinary values are.
    EXPECT_TRUE(p->SetParameter(10, 5.0f));
    EXPECT_TRUE(p->SetParameter(10, 6.0f));   // a second request before the fetch: one reply
    DataPacket* packets = nullptr;
    std::int32_t count = 0;
    // The reply comes alone in the first fetch, ahead of the engine's packet although that was
    // pushed earlier. The second fetch delivers id 4 and the third finds nothing.
    ASSERT_TRUE(p->GetOutputDataPackets(&packets, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(packets[0].id, 11);
    EXPECT_EQ(packets[0].size, 256u);
    const auto* text = static_cast<const char*>(packets[0].data);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(text[i], 0);
    ASSERT_TRUE(p->GetOutputDataPackets(&packets, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(packets[0].id, 4);
    EXPECT_FALSE(p->GetOutputDataPackets(&packets, &count));
    // A request beyond the parameter list asks nothing but is still accepted.
    EXPECT_TRUE(p->SetParameter(10, 3000.0f));
    EXPECT_FALSE(p->GetOutputDataPackets(&packets, &count));
    // Unlike an ordinary parameter, which refuses NaN, the request accepts it and still answers
    // with a packet.
    EXPECT_TRUE(p->SetParameter(10, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(p->GetOutputDataPackets(&packets, &count));
}

TEST(DsplibProcessor, DescriptionsNamesAndDataParameters)
{
    auto p = MakeProcessor();
    CollectingHandler h;
    p->Initialize(&h);
    struct Case {
        std::uint32_t index;
        bool ok;
        const char* name;
        std::int32_t kind;
        std::uint64_t size;
    };
    // Index 7 is left out because its overlong name would log a line and break the check for an
    // empty log after the loop. Indices 9 and 12 fail without logging.
    const Case cases[] = {
        {0, true, "P0", 1, 0},      {4, true, "P4", 0, 4},      {9, false, "", 1, 0},
        {10, true, "ToolTipUpdate", 1, 0}, {11, true, "ToolTipText", 0, 256}, {12, false, "", 1, 0},
    };
    for (const auto& c : cases) {
        ParameterDescription d{};
        // Preset to 1, so the 0 expected for the data parameters 4 and 11 can only come from the
        // call.
        d.valueKind = 1;
        std::uint32_t id = 1234;
        EXPECT_EQ(p->GetParameterInfo(c.index, &id, &d), c.ok) << c.index;
        if (c.ok) {
            EXPECT_EQ(id, c.index);
            EXPECT_STREQ(d.name, c.name);
            EXPECT_EQ(d.valueKind, c.kind);
            EXPECT_EQ(d.dataSize, c.size);
        }
    }
    EXPECT_TRUE(h.lines.empty());
    ParameterDescription d{};
    EXPECT_FALSE(p->GetParameterDescription(7, &d));
    ASSERT_EQ(h.lines.size(), 1u);
    // 257 characters plus the terminator make 258. A buffer of 256 keeps 255 of them and the
    // terminator, which is the name shown in the message. The leading 2 is the log type.
    EXPECT_EQ(h.lines[0], "2:Param name too long: (258 chars instead of 256) : " + std::string(255, 'x'));
}

TEST(DsplibProcessor, DataParameterCopiesAndSizeChecks)
{
    auto p = MakeProcessor();
    p->engine.dataValue = 2.5f;
    char small[2];
    // The size goes in as the buffer's capacity and comes back as the parameter's true size. Even
    // the refused call reports the 4 bytes needed, so a caller can retry with a larger buffer.
    std::uint32_t size = sizeof small;
    EXPECT_FALSE(p->GetParameterData(4, small, &size));
    EXPECT_EQ(size, 4u);
    float out = 0.0f;
    size = 16;
    EXPECT_TRUE(p->GetParameterData(4, &out, &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(out, 2.5f);
    size = 16;
    // Parameter 3 has no data, so the call fails and the size becomes 0.
    EXPECT_FALSE(p->GetParameterData(3, &out, &size));
    EXPECT_EQ(size, 0u);
    size = 5;
    EXPECT_TRUE(p->GetParameterData(11, &out, &size));   // tool-tip text: nothing copied
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(p->GetParameterData(10, &out, &size));

    // A shorter buffer than the parameter's 4 bytes is refused, never over-read.
    const std::uint16_t twoBytes = 0xFFFF;
    size = sizeof twoBytes;
    EXPECT_FALSE(p->SetParameterData(4, &twoBytes, &size));
    EXPECT_EQ(p->engine.dataValue, 2.5f);
    const float value = 0.125f;
    size = sizeof value;
    EXPECT_TRUE(p->SetParameterData(4, &value, &size));
    EXPECT_EQ(p->engine.dataValue, 0.125f);
    // The engine refuses any id but 4, so this success comes from the adapter, which accepts its
    // own text parameter itself.
    EXPECT_TRUE(p->SetParameterData(11, &value, &size));
    EXPECT_FALSE(p->SetParameterData(12, &value, &size));
    EXPECT_FALSE(p->SetParameterData(4, nullptr, &size));
}

// A block whose feedback overflows the packet list reports it through the
// engine's log, which costs nothing while it is off: also once the logger was
// retired, when the report must neither make a new one nor allocate.
TEST(DsplibProcessor, FullPacketListInABlockAllocatesNothing)
{
    auto p = MakeProcessor();
    CollectingHandler h;
    ASSERT_TRUE(p->Initialize(&h));
    PrepareAt(*p, 48000.0f);
    // Eight packets more than the list holds, so each block overflows it and the fetch below must
    // return exactly kCapacity.
    p->engine.feedbackPerBlock = OutputPacketManager::kCapacity + 8;
    Block block(64);
    // The order matters: the first round runs with a live logger, the second after it was
    // destroyed.
    for (const bool retired : {false, true})
    {
        if (retired)
            CLog::Destroy();
        else
            (void)CLog::GetInstance();
        // Counting encloses nothing but Process. The results are kept in locals and checked after
        // counting stops, because the test macros may allocate themselves.
        Korvane::TestSupport::CountAllocationsOnThisThread(true);
        const long before = Korvane::TestSupport::CountedAllocations();
        const bool processed = p->Process(&block.data);
        const long after = Korvane::TestSupport::CountedAllocations();
        Korvane::TestSupport::CountAllocationsOnThisThread(false);
        EXPECT_TRUE(processed);
        EXPECT_EQ(after - before, 0) << "retired " << retired;
        // After the retired round the logger must still be absent, which shows that the overflow
        // report did not bring it back.
        EXPECT_EQ(CLog::Exists(), !retired);
        ParameterPacket* packets = nullptr;
        std::int32_t count = 0;
        ASSERT_TRUE(p->GetOutputParameterPackets(&packets, &count));
        EXPECT_EQ(count, static_cast<std::int32_t>(OutputPacketManager::kCapacity));
    }
    EXPECT_TRUE(h.lines.empty());
}
