// The bridge's parts with plug-ins of the tests' own: a stub VST3 plug-in
// (vendor, read-only, bypass and program-change parameters, a separate
// controller, no event bus, a 1,000-byte state, MIDI controller assignments)
// driven through the VST3 fake host and its driver, and fake hosts for the
// render procedure's bypass copies.
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "AAXBridge_Parameters.h"
#include "BridgeConfig.h"
#include "platform/AAXMidi.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3/CFakeHostVST3.h"

using namespace Steinberg;
using namespace Korvane::AAXBridge;

namespace {

const FUID kProcessorCid(0x51725678, 0x11112222, 0x33334444, 0x55556666);
const FUID kControllerCid(0x51725678, 0x77778888, 0x9999AAAA, 0xBBBBCCCC);

// What the stub's processor saw in its last block.
struct BlockSeen
{
    std::map<Vst::ParamID, std::vector<std::pair<int32, double>>> changes;
    bool hadEvents = false;
    int32 events = 0;
    int32 blocks = 0;
    int32 mainInputChannels = -1;
    int32 mainOutputChannels = -1;
};

class StubProcessor : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IConnectionPoint
{
public:
    explicit StubProcessor(BlockSeen& seen) : mSeen(seen) {}
    virtual ~StubProcessor() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IComponent::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginBase::iid))
            *obj = static_cast<Vst::IComponent*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Vst::IAudioProcessor::iid))
            *obj = static_cast<Vst::IAudioProcessor*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Vst::IConnectionPoint::iid))
            *obj = static_cast<Vst::IConnectionPoint*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API getControllerClassId(TUID cid) override
    {
        kControllerCid.toTUID(cid);
        return kResultOk;
    }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection) override { return type == Vst::kAudio ? 1 : 0; }
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& info) override
    {
        if (type != Vst::kAudio || index != 0)
            return kResultFalse;
        info = {};
        info.mediaType = Vst::kAudio;
        info.direction = dir;
        info.channelCount = 2;
        info.busType = Vst::kMain;
        info.flags = Vst::BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(Vst::MediaType, Vst::BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement*, int32, Vst::SpeakerArrangement*, int32) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection, int32, Vst::SpeakerArrangement& arr) override
    {
        arr = Vst::SpeakerArr::kStereo;
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize(int32 size) override
    {
        return size == Vst::kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 PLUGIN_API getLatencySamples() override { return 7; }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override
    {
        rate = setup.sampleRate;
        return kResultOk;
    }
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    uint32 PLUGIN_API getTailSamples() override { return 0; }
    tresult PLUGIN_API process(Vst::ProcessData& data) override
    {
        mSeen.changes.clear();
        ++mSeen.blocks;
        mSeen.hadEvents = data.inputEvents != nullptr;
        mSeen.events = data.inputEvents != nullptr ? data.inputEvents->getEventCount() : 0;
        mSeen.mainInputChannels = data.numInputs > 0 ? data.inputs[0].numChannels : -1;
        mSeen.mainOutputChannels = data.numOutputs > 0 ? data.outputs[0].numChannels : -1;
        if (Vst::IParameterChanges* changes = data.inputParameterChanges)
            for (int32 q = 0; q < changes->getParameterCount(); ++q)
            {
                Vst::IParamValueQueue* queue = changes->getParameterData(q);
                for (int32 p = 0; p < queue->getPointCount(); ++p)
                {
                    int32 offset = 0;
                    Vst::ParamValue value = 0;
                    queue->getPoint(p, offset, value);
                    mSeen.changes[queue->getParameterId()].emplace_back(offset, value);
                }
            }
        return kResultOk;
    }
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage*) override { return kResultOk; }

    double rate = 0.0;

private:
    BlockSeen& mSeen;
    std::atomic<uint32> mRefs{1};
};

// Parameters: 0..2 plain, 3 read-only, 4 bypass, 5 program change (4 steps),
// and plain ones up to the count asked for. State: 1,000 bytes.
class StubController : public Vst::EditController, public Vst::IMidiMapping
{
public:
    explicit StubController(int32 count)
    {
        for (int32 i = 0; i < count; ++i)
        {
            int32 flags = Vst::ParameterInfo::kCanAutomate;
            int32 steps = 0;
            if (i == 3)
                flags = Vst::ParameterInfo::kIsReadOnly;
            if (i == 4)
                flags |= Vst::ParameterInfo::kIsBypass;
            if (i == 5)
            {
                flags = Vst::ParameterInfo::kIsProgramChange;
                steps = 4;
            }
            const std::string title = "P" + std::to_string(i);
            Steinberg::Vst::String128 wide{};
            for (size_t c = 0; c < title.size(); ++c)
                wide[c] = static_cast<Vst::TChar>(title[c]);
            parameters.addParameter(wide, nullptr, steps, 0.5, flags, static_cast<Vst::ParamID>(i));
        }
    }
    tresult PLUGIN_API getState(IBStream* stream) override
    {
        std::vector<char> bytes(1000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + stateSeed);
        int32 written = 0;
        return stream->write(bytes.data(), 1000, &written);
    }
    tresult PLUGIN_API setState(IBStream* stream) override
    {
        char first = 0;
        int32 read = 0;
        stream->read(&first, 1, &read);
        stateSeed = first;
        ++setStates;
        return kResultOk;
    }
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, Vst::CtrlNumber number,
                                                   Vst::ParamID& id) override
    {
        if (bus != 0 || channel != 0)
            return kResultFalse;
        if (number == 7)
            id = 1;
        else if (number == Vst::kAfterTouch)
            id = 2;
        else if (number == Vst::kPitchBend)
            id = 0;
        else
            return kResultFalse;
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
        {
            addRef();
            *obj = static_cast<Vst::IMidiMapping*>(this);
            return kResultOk;
        }
        return EditController::queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return EditController::addRef(); }
    uint32 PLUGIN_API release() override { return EditController::release(); }

    int32 setStates = 0;
    char stateSeed = 0;
};

class StubFactory : public IPluginFactory
{
public:
    StubFactory(BlockSeen& seen, int32 count, const char* vendor) : mSeen(seen), mCount(count), mVendor(vendor) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        *info = PFactoryInfo(mVendor, "", "", 0);
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 2; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index == 0)
            *info = PClassInfo(kControllerCid, PClassInfo::kManyInstances, kVstComponentControllerClass, "Stub");
        else
            *info = PClassInfo(kProcessorCid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Stub");
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(cid, kProcessorCid.toTUID()))
        {
            auto* p = new StubProcessor(mSeen);
            processor = p;
            const tresult r = p->queryInterface(iid, obj);
            p->release();
            return r;
        }
        if (FUnknownPrivate::iidEqual(cid, kControllerCid.toTUID()))
        {
            auto* c = new StubController(mCount);
            controller = c;
            const tresult r = c->queryInterface(iid, obj);
            c->release();
            return r;
        }
        *obj = nullptr;
        return kResultFalse;
    }

    std::atomic<uint32> refs{1};
    StubProcessor* processor = nullptr;
    StubController* controller = nullptr;

private:
    BlockSeen& mSeen;
    int32 mCount;
    const char* mVendor;
};

class RecordingController final : public AAX_IController
{
public:
    AAX::Result GetSampleRate(float* r) const override
    {
        if (failRate)
            return AAX::kErrorUnimplemented;
        *r = rate;
        return AAX::kSuccess;
    }
    AAX::Result GetInputStemFormat(uint32_t* f) const override
    {
        *f = AAX::eStemFormat_Stereo;
        return AAX::kSuccess;
    }
    AAX::Result GetOutputStemFormat(uint32_t* f) const override
    {
        *f = AAX::eStemFormat_Stereo;
        return AAX::kSuccess;
    }
    AAX::Result SetSignalLatency(int32_t samples) override
    {
        latency = samples;
        return AAX::kSuccess;
    }
    AAX::Result PostPacket(AAX::CFieldIndex, const void*, uint32_t) override { return AAX::kSuccess; }
    AAX::Result PostTouchRequest(const char* id) override
    {
        requests.push_back(std::string("touch ") + id);
        return AAX::kSuccess;
    }
    AAX::Result PostSetValueRequest(const char* id, double v) override
    {
        requests.push_back(std::string("set ") + id + " " + std::to_string(v));
        return AAX::kSuccess;
    }
    AAX::Result PostReleaseRequest(const char* id) override
    {
        requests.push_back(std::string("release ") + id);
        return AAX::kSuccess;
    }
    float rate = 48000.0f;
    bool failRate = false;
    int32_t latency = -1;
    std::vector<std::string> requests;
};

// An instance of the bridge over the stub plug-in, initialised by a host.
struct StubInstance
{
    explicit StubInstance(int32 count = 6, bool failRate = false) : factory(seen, count, "KORVANE")
    {
        controller.failRate = failRate;
        parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
        auto host = std::make_unique<CFakeHostVST3>(parameters.get(), &factory);
        fake = host.get();
        parameters->fakeHost = std::move(host);
        fake->Load();
        parameters->Initialize(&controller);
    }
    CVST3Loader& Loader() { return *fake->Loader(); }
    void Block(int32_t frames = 64)
    {
        Loader().bindAudioBuffers(nullptr, nullptr, nullptr);
        Loader().processBlock(frames);
    }

    BlockSeen seen;
    StubFactory factory;
    RecordingController controller;
    std::unique_ptr<AAXBridge_Parameters> parameters;
    CFakeHostVST3* fake = nullptr;
};

std::vector<std::string> Ids(AAXBridge_Parameters& p)
{
    std::vector<std::string> ids;
    int32_t n = 0;
    p.GetNumberOfParameters(&n);
    for (int32_t i = 0; i < n; ++i)
    {
        std::string id;
        p.GetParameterIDFromIndex(i, &id);
        ids.push_back(id);
    }
    return ids;
}

TEST(BridgeStubPlugin, AcceptsOnlyTheMakersOwnPlugin)
{
    for (const auto& [vendor, accepted] : std::vector<std::pair<std::string, bool>>{
             {"Korvane", true}, {"KORVANE", true}, {"korvane", true}, {"korvane2", false}, {"Korvan", false},
             {"", false}, {"Other", false}})
        EXPECT_EQ(AcceptsVendor(vendor), accepted) << vendor;
    for (const auto& [uid, accepted] : std::vector<std::pair<int32_t, bool>>{
             {0, true}, {static_cast<int32_t>(kPluginCode), true}, {1, false}, {-1, false}})
        EXPECT_EQ(AcceptsUniqueId(uid), accepted) << uid;
}

TEST(BridgeStubPlugin, ReadOnlyParameterGetsNoAaxParameter)
{
    StubInstance s;
    EXPECT_EQ(Ids(*s.parameters), (std::vector<std::string>{"MasterBypassID", "0", "1", "2", "4", "5"}));
    EXPECT_EQ(s.Loader().bypassParameterIndex, 4);
    EXPECT_EQ(s.Loader().bypassParameterIdText, "4");
    EXPECT_EQ(s.fake->GetVendor(), "KORVANE");
    // The separate controller got the handler and no event bus means no events.
    EXPECT_FALSE(s.Loader().inputEvents);
    s.Block();
    EXPECT_FALSE(s.seen.hadEvents);
    EXPECT_EQ(s.controller.latency, 7);
}

TEST(BridgeStubPlugin, FailingSampleRateKeeps44100)
{
    StubInstance ok;
    EXPECT_DOUBLE_EQ(ok.factory.processor->rate, 48000.0);
    StubInstance failing(6, true);
    EXPECT_DOUBLE_EQ(failing.factory.processor->rate, 44100.0);
}

TEST(BridgeStubPlugin, TenEditsOfOneParameterArriveAsOnePoint)
{
    StubInstance s;
    for (int i = 1; i <= 10; ++i)
        s.fake->AddInputChangeForProcessing(1, i / 10.0);
    s.Block();
    ASSERT_EQ(s.seen.changes.size(), 1u);
    ASSERT_EQ(s.seen.changes[1].size(), 1u);
    EXPECT_EQ(s.seen.changes[1][0].first, 0);
    EXPECT_DOUBLE_EQ(s.seen.changes[1][0].second, 1.0);
}

TEST(BridgeStubPlugin, TransferHoldsTwiceTheParameterCountLessOne)
{
    StubInstance s(100);
    for (int i = 0; i < 250; ++i)
        s.fake->AddInputChangeForProcessing(i % 100, 0.25);
    s.Block();
    size_t points = 0;
    for (const auto& [id, list] : s.seen.changes)
        points += list.size();
    // 199 changes waited; one point per parameter reaches the block.
    EXPECT_EQ(s.seen.changes.size(), 100u);
    EXPECT_EQ(points, 100u);
    // The ring is empty again: the next block sees only what follows.
    s.fake->AddInputChangeForProcessing(7, 0.75);
    s.Block();
    ASSERT_EQ(s.seen.changes.size(), 1u);
    EXPECT_DOUBLE_EQ(s.seen.changes[7][0].second, 0.75);
}

TEST(BridgeStubPlugin, TransferRingLosesThe200thChange)
{
    Korvane::vst3support::ParameterTransfer ring;
    ring.SetMaxChanges(200);
    int accepted = 0;
    for (int i = 0; i < 200; ++i)
        accepted += ring.AddChange(static_cast<Vst::ParamID>(i), 0.5, 0) ? 1 : 0;
    EXPECT_EQ(accepted, 199);
    Korvane::vst3support::ParameterTransfer::Change c;
    ASSERT_TRUE(ring.GetNextChange(c));
    EXPECT_EQ(c.id, 0u);
    EXPECT_TRUE(ring.AddChange(500, 0.5, 0)) << "a freed slot takes a change again";
}

TEST(BridgeStubPlugin, StateChunkSizesAndTheBlockAfterARestore)
{
    StubInstance s;
    uint32_t size = 0;
    ASSERT_EQ(s.parameters->GetChunkSize(kPluginCode, &size), AAX::kSuccess);
    EXPECT_EQ(size, 1060u);
    std::vector<unsigned char> record(56 + size, 0xEE);
    auto* chunk = reinterpret_cast<AAX::SPlugInChunk*>(record.data());
    chunk->fSize = static_cast<int32_t>(size);
    ASSERT_EQ(s.parameters->GetChunk(kPluginCode, chunk), AAX::kSuccess);
    uint32_t length = 0;
    std::memcpy(&length, chunk->fData, 4);
    EXPECT_EQ(length, 1000u);
    for (size_t i = 56 + 1004; i < record.size(); ++i)
        ASSERT_EQ(record[i], 0) << "spare byte " << i - 56 - 1004;

    // Changes queued before a restore, and MIDI controllers of the block
    // after it, never reach the processor.
    s.fake->AddInputChangeForProcessing(1, 0.9);
    record[56 + 4] = 42;
    ASSERT_EQ(s.parameters->SetChunk(kPluginCode, chunk), AAX::kSuccess);
    EXPECT_EQ(s.factory.controller->setStates, 1);
    EXPECT_EQ(s.factory.controller->stateSeed, 42);
    EXPECT_FALSE(s.parameters->stateLoading.load());
    s.Block();
    EXPECT_TRUE(s.seen.changes.empty());
    s.fake->AddInputChangeForProcessing(1, 0.9);
    s.Block();
    EXPECT_EQ(s.seen.changes.size(), 1u) << "the block after the next one takes changes again";
}

TEST(BridgeStubPlugin, HostileStateChunksLeaveThePluginsStateAlone)
{
    StubInstance s;
    struct Case
    {
        const char* what;
        std::vector<unsigned char> data;
    };
    for (const Case& c : {Case{"3 bytes", {1, 0, 0}}, Case{"length 10 with 8 bytes", {10, 0, 0, 0, 1, 2, 3, 4}},
                          Case{"length 2^32-1", {0xFF, 0xFF, 0xFF, 0xFF, 1}}})
    {
        s.fake->SetState(static_cast<uint32_t>(c.data.size()), c.data.data());
        EXPECT_EQ(s.factory.controller->setStates, 0) << c.what;
        EXPECT_FALSE(s.Loader().stateRestored.load()) << c.what;
    }
}

class MidiNode final : public AAX_IMIDINode
{
public:
    explicit MidiNode(std::vector<AAX_CMidiPacket> packets) : mPackets(std::move(packets))
    {
        mStream.mBuffer = mPackets.data();
        mStream.mBufferSize = static_cast<uint32_t>(mPackets.size());
    }
    AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
    AAX_ITransport* GetTransport() override { return nullptr; }

private:
    std::vector<AAX_CMidiPacket> mPackets;
    AAX_CMidiStream mStream;
};

AAX_CMidiPacket Packet(uint8_t status, uint8_t d1, uint8_t d2, uint32_t offset = 3)
{
    AAX_CMidiPacket p;
    p.mTimestamp = offset;
    p.mLength = 3;
    p.mData[0] = status;
    p.mData[1] = d1;
    p.mData[2] = d2;
    return p;
}

TEST(BridgeStubPlugin, MidiControllersBecomeParameterPoints)
{
    struct Case
    {
        const char* what;
        AAX_CMidiPacket packet;
        int32_t id;      // -1: no change
        double value;
    };
    const std::vector<Case> cases{
        {"CC 7", Packet(0xB0, 7, 127), 1, 1.0},
        {"CC 7, data bytes with the top bit set", Packet(0xB0, 7 | 0x80, 64 | 0x80), 1, 64.0 / 127.0},
        {"CC without an assignment", Packet(0xB0, 8, 100), -1, 0.0},
        {"CC on a channel without one", Packet(0xB1, 7, 100), -1, 0.0},
        {"channel aftertouch", Packet(0xD0, 127, 0), 2, 1.0},
        {"pitch bend centre", Packet(0xE0, 0, 64), 0, 8192.0 / 16383.0},
        {"pitch bend, masked bytes", Packet(0xE0, 0xFF, 0xFF), 0, 1.0},
        {"program change 2 of 4", Packet(0xC0, 2, 0), 5, 0.5},
        {"program change beyond the steps", Packet(0xC0, 5, 0), -1, 0.0},
    };
    StubInstance s;
    s.Loader().programChangeParameter[0] = 5;
    s.Loader().programChangeSteps[0] = 4;
    for (const Case& c : cases)
    {
        MidiNode node({c.packet});
        Korvane::AAXBridge::MidiParameterQueue queue;
        CHandleMidi::PushInputMidiEvents(&node, s.Loader(), queue);
        s.Block();
        if (c.id < 0)
        {
            EXPECT_TRUE(s.seen.changes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(s.seen.changes.size(), 1u) << c.what;
        const auto& points = s.seen.changes[static_cast<Vst::ParamID>(c.id)];
        ASSERT_EQ(points.size(), 1u) << c.what;
        EXPECT_EQ(points[0].first, 3) << c.what;
        EXPECT_NEAR(points[0].second, c.value, 1e-9) << c.what;
        // Controllers also reach the editor's queue; program changes do not.
        Korvane::AAXBridge::MidiParameterQueue::Entry e;
        EXPECT_EQ(queue.Pop(e), c.packet.mData[0] != 0xC0) << c.what;
    }
    // Program changes take the block's changes, never the editor's ring.
    EXPECT_FALSE(s.Loader().processorInputQueue.GetNextChange(*std::make_unique<
                 Korvane::vst3support::ParameterTransfer::Change>()));
}

TEST(BridgeStubPlugin, EditsInThePluginsEditorBecomeTouchSetRelease)
{
    StubInstance s;
    auto& handler = static_cast<Vst::IComponentHandler&>(s.Loader());
    handler.beginEdit(2);
    EXPECT_FALSE(s.parameters->forwardToPlugin.load());
    handler.performEdit(2, 0.25);
    // While the edit lasts, host updates of any plug-in parameter stay away
    // from the plug-in; Master Bypass goes on reaching its bypass parameter.
    s.parameters->UpdateParameterNormalizedValue("1", 0.9, 0);
    s.parameters->UpdateParameterNormalizedValue("MasterBypassID", 1.0, 0);
    handler.endEdit(2);
    EXPECT_TRUE(s.parameters->forwardToPlugin.load());
    EXPECT_EQ(s.controller.requests,
              (std::vector<std::string>{"touch 2", "set 2 " + std::to_string(0.25), "release 2"}));
    EXPECT_DOUBLE_EQ(s.factory.controller->getParamNormalized(1), 0.5);
    EXPECT_DOUBLE_EQ(s.factory.controller->getParamNormalized(4), 1.0);
    s.Block();
    EXPECT_EQ(s.seen.changes.count(1), 0u);
    ASSERT_EQ(s.seen.changes.count(2), 1u);
    EXPECT_DOUBLE_EQ(s.seen.changes[2][0].second, 0.25);
    EXPECT_EQ(s.seen.changes.count(4), 1u);
}

TEST(BridgeStubPlugin, HostUpdatesAreForwardedOnlyWhenTheyChangeTheValue)
{
    StubInstance s;
    struct Case
    {
        double value;
        bool forwarded;
    };
    for (const Case& c : {Case{0.5, false}, Case{0.5000005, false}, Case{0.500002, true}, Case{0.75, true}})
    {
        s.factory.controller->setParamNormalized(5, 0.5);
        s.parameters->UpdateParameterNormalizedValue("5", c.value, 0);
        s.Block();
        EXPECT_EQ(s.seen.changes.count(5), c.forwarded ? 1u : 0u) << c.value;
    }
}

// A fake host that records whether the plug-in was asked to process.
class CountingHost final : public IFakeHost
{
public:
    CountingHost(int32_t layout, int32_t bypassIndex) : IFakeHost(nullptr), mLayout(layout), mBypass(bypassIndex) {}
    void Load() override {}
    void Setup() override {}
    void Quit() override {}
    std::string GetVendor() override { return "Korvane"; }
    std::string GetVersion() override { return "1"; }
    int32_t GetUniqueID() override { return 0; }
    int32_t GetParameterCount() override { return 0; }
    bool GetParameterInfo(int32_t, std::string&, float&, bool&) override { return false; }
    void Process(AAX::Context) override { ++processed; }
    void AddInputChangeForProcessing(int32_t, double) override {}
    void SetControllerParameter(int32_t, double) override {}
    void CloseGUI() override {}
    void CreateGUI(AAX_IViewContainer*) override {}
    void GetViewSize(float&, float&) override {}
    void GetState(uint32_t& size, void*) override { size = 60; }
    void SetState(uint32_t, const void*) override {}
    int32_t GetChannelLayout() override { return mLayout; }
    int32_t GetBypassParameterIndex() override { return mBypass; }
    int processed = 0;

private:
    int32_t mLayout;
    int32_t mBypass;
};

TEST(BridgeRender, MasterBypassCopiesTheInputWhenThePluginHasNoBypass)
{
    struct Case
    {
        const char* what;
        int32_t layout;
        int32_t bypassIndex;
        bool nullInputs;
        float out0;
        float out1; // 9: left untouched
        bool processed;
    };
    const std::vector<Case> cases{
        {"stereo", 1, -1, false, 0.25f, -0.5f, false},
        {"mono to stereo", 2, -1, false, 0.25f, 0.25f, false},
        {"mono", 0, -1, false, 0.25f, 9.0f, false},
        {"null inputs", 1, -1, true, 0.0f, 0.0f, false},
        {"the plug-in's own bypass", 1, 3, false, 9.0f, 9.0f, true},
    };
    for (const Case& c : cases)
    {
        auto parameters = std::make_unique<AAXBridge_Parameters>(std::make_unique<CountingHost>(c.layout, c.bypassIndex));
        auto* host = static_cast<CountingHost*>(parameters->fakeHost.get());
        std::vector<float> in0(32, 0.25f), in1(32, -0.5f), out0(32, 9.0f), out1(32, 9.0f);
        const float* ins[2] = {in0.data(), in1.data()};
        const float* nullIns[2] = {nullptr, nullptr};
        float* outs[2] = {out0.data(), out1.data()};
        int32_t bypass = 1, frames = 32, sideChain = 0;
        float rate = 48000.0f;
        AAXBridge_PrivateData data{parameters.get()};
        void* fields[11] = {&bypass, &rate, nullptr, nullptr, nullptr, c.nullInputs ? nullIns : ins, outs,
                            &sideChain, &frames, nullptr, &data};
        AAX::Context context = fields;
        AAXBridge_AlgorithmProcessFunction(&context, &context + 1);
        EXPECT_EQ(out0[31], c.out0) << c.what;
        EXPECT_EQ(out1[31], c.out1) << c.what;
        EXPECT_EQ(host->processed, c.processed ? 1 : 0) << c.what;

        // During a restore nothing is written and nothing processed.
        std::fill(out0.begin(), out0.end(), 9.0f);
        parameters->stateLoading.store(true);
        AAXBridge_AlgorithmProcessFunction(&context, &context + 1);
        EXPECT_EQ(out0[0], 9.0f) << c.what;
        EXPECT_EQ(host->processed, c.processed ? 1 : 0) << c.what;
    }
}

} // namespace
