// A stub VST3 plug-in of the bridge's tests and benchmark, made in-process
// through a factory of its own: a processor with one stereo bus each way and
// no event bus, a separate controller whose parameters are 0..2 plain, 3
// read-only, 4 bypass, 5 program change (4 steps) and plain ones up to the
// count asked for, a 1,000-byte state and MIDI assignments (channel 0:
// CC 7 -> 1, aftertouch -> 2, pitch bend -> 0); a host controller that
// records automation requests; and an instance of the bridge over them.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AAXBridge_Parameters.h"
#include "platform/AAXMidi.h"
#include "BridgeConfig.h"
#include "Log.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3/CFakeHostVST3.h"

namespace aaxstub {

using namespace Steinberg;
using namespace Korvane::AAXBridge;

// The two class ids tie the plug-in's halves together: the factory compares them in
// createInstance, and the processor returns the controller's id from getControllerClassId, so a
// host that has the processor can ask the factory for its controller.
inline const FUID kProcessorCid(0x51725678, 0x11112222, 0x33334444, 0x55556666);
inline const FUID kControllerCid(0x51725678, 0x77778888, 0x9999AAAA, 0xBBBBCCCC);

// What the stub's processor saw in its last block.
struct BlockSeen
{
    // Keyed by parameter id; each pair is a sample offset and a normalised value, in the order of
    // the queue's points. A parameter with no queue in the last recorded block has no entry.
    std::map<Vst::ParamID, std::vector<std::pair<int32, double>>> changes;
    bool hadEvents = false;
    int32 events = 0;
    // Counts recorded blocks over the processor's whole life; process does not reset it, and
    // blocks run with `record` false are not counted.
    int32 blocks = 0;
    // -1 means that no block has been recorded yet, or that the last one came without a bus in
    // that direction.
    int32 mainInputChannels = -1;
    int32 mainOutputChannels = -1;
    // The bus arrangements the host asked for, input then output.
    std::vector<std::pair<Vst::SpeakerArrangement, Vst::SpeakerArrangement>> arrangements;
};

// One object behind three interfaces with a single reference count, so the last release through
// any of them deletes it. What it observes goes into a BlockSeen owned elsewhere, which stays
// readable after the processor is gone but has to outlive it.
class StubProcessor : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IConnectionPoint
{
public:
    explicit StubProcessor(BlockSeen& seen) : mSeen(seen) {}
    virtual ~StubProcessor() = default;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // Each of the three bases brings its own FUnknown, so a plain conversion would be
        // ambiguous. Going through IComponent returns the same pointer for each FUnknown query,
        // which COM-style identity comparison relies on.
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
        // Reached on the three successful branches alone: the reference belongs to the caller, who
        // has to release it.
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override
    {
        // The count is kept in a local because mRefs no longer exists once `delete this` has run.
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
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* in, int32 numIns, Vst::SpeakerArrangement* out,
                                          int32 numOuts) override
    {
        // Logged just for one bus each way, which also guarantees that in[0] and out[0] exist.
        // Other requests are accepted without a record, and getBusArrangement goes on reporting
        // stereo whatever was asked for.
        if (numIns == 1 && numOuts == 1)
            mSeen.arrangements.emplace_back(in[0], out[0]);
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
    // A fixed non-zero value, distinct from the -1 that RecordingController::latency starts with,
    // so a test can tell a reported latency from none.
    uint32 PLUGIN_API getLatencySamples() override { return 7; }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override
    {
        rate = setup.sampleRate;
        return kResultOk;
    }
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    uint32 PLUGIN_API getTailSamples() override { return 0; }
    // Works in two parts: first it sends `outputs` back to the host, then it copies what the host
    // delivered into mSeen. The audio buffers are neither read nor written; only their channel
    // counts are taken.
    tresult PLUGIN_API process(Vst::ProcessData& data) override
    {
        // What the processor reports back, at offset 0 of the block.
        if (Vst::IParameterChanges* out = data.outputParameterChanges)
            for (const auto& [id, value] : outputs)
            {
                // Receives the queue's index from addParameterData and then the point's index from
                // addPoint; neither is used afterwards.
                int32 index = 0;
                if (Vst::IParamValueQueue* queue = out->addParameterData(id, index))
                    queue->addPoint(0, value, index);
            }
        // Comes after the output part, so parameter feedback still works with recording off, and
        // before the first use of the map and vectors, which may allocate.
        if (!record)
            return kResultOk;
        // Cleared for each recorded block, so the map describes the last block and not a running
        // history.
        mSeen.changes.clear();
        ++mSeen.blocks;
        // Kept apart from the count because a null event list and an empty one both give 0 events.
        mSeen.hadEvents = data.inputEvents != nullptr;
        mSeen.events = data.inputEvents != nullptr ? data.inputEvents->getEventCount() : 0;
        // The bus count is tested first because the bus array may be null when there are no buses.
        mSeen.mainInputChannels = data.numInputs > 0 ? data.inputs[0].numChannels : -1;
        mSeen.mainOutputChannels = data.numOutputs > 0 ? data.outputs[0].numChannels : -1;
        if (Vst::IParameterChanges* changes = data.inputParameterChanges)
            for (int32 q = 0; q < changes->getParameterCount(); ++q)
            {
                Vst::IParamValueQueue* queue = changes->getParameterData(q);
                // Each point is kept, not just the last. A queue for id 1 with points 0.2 at
                // offset 0 and 0.7 at offset 32 becomes changes[1] = {(0, 0.2), (32, 0.7)}.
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

    // Stays 0.0 until setupProcessing has been called.
    double rate = 0.0;
    // Written to the output parameter changes of every block.
    std::vector<std::pair<Vst::ParamID, double>> outputs;
    // False: process records nothing (and allocates nothing).
    bool record = true;

private:
    BlockSeen& mSeen;
    // Starts at 1 for the creator, which StubFactory::createInstance gives up once the caller
    // holds its own reference.
    std::atomic<uint32> mRefs{1};
};

// Parameters: 0..2 plain, 3 read-only, 4 bypass, 5 program change (4 steps),
// and plain ones up to the count asked for. State: 1,000 bytes.
class StubController : public Vst::EditController, public Vst::IMidiMapping
{
public:
    // Ids equal the loop index. A count below 6 leaves out the special parameters from the end:
    // with 4 there is a read-only one but no bypass and no program change.
    explicit StubController(int32 count)
    {
        for (int32 i = 0; i < count; ++i)
        {
            int32 flags = Vst::ParameterInfo::kCanAutomate;
            int32 steps = 0;
            // Read-only and program change replace the automatable flag, while bypass below is
            // added to it and so stays automatable.
            if (i == 3)
                flags = Vst::ParameterInfo::kIsReadOnly;
            if (i == 4)
                flags |= Vst::ParameterInfo::kIsBypass;
            if (i == 5)
            {
                flags = Vst::ParameterInfo::kIsProgramChange;
                // In VST3 a step count of 4 means five states, 0 to 4, so the default of 0.5 falls
                // on the middle one.
                steps = 4;
            }
            const std::string title = "P" + std::to_string(i);
            // Zero-filled, so the title is terminated without a further write; "P12" sets the
            // first three characters. Widening one by one is enough because the titles are plain
            // ASCII.
            Steinberg::Vst::String128 wide{};
            for (size_t c = 0; c < title.size(); ++c)
                wide[c] = static_cast<Vst::TChar>(title[c]);
            parameters.addParameter(wide, nullptr, steps, 0.5, flags, static_cast<Vst::ParamID>(i));
        }
    }
    // Byte i is the low eight bits of i * 7 + stateSeed, a pattern that shows up truncated or
    // shifted data. With seed 0 the bytes run 0, 7, 14, and byte 37 is 259 - 256 = 3. The stream's
    // own result is returned, so a failed write reaches the caller.
    tresult PLUGIN_API getState(IBStream* stream) override
    {
        std::vector<char> bytes(static_cast<size_t>(stateLength));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7 + stateSeed);
        int32 written = 0;
        return stream->write(bytes.data(), stateLength, &written);
    }
    // Byte 0 of the pattern is the seed itself, so reading one byte is enough to restore the
    // state: a seed of 5 is written as 5, 12, 19 and read back as 5. If the stream delivers
    // nothing, the seed becomes 0. The call is counted either way.
    tresult PLUGIN_API setState(IBStream* stream) override
    {
        char first = 0;
        int32 read = 0;
        stream->read(&first, 1, &read);
        stateSeed = first;
        ++setStates;
        return kResultOk;
    }
    // Aftertouch and pitch bend are controller numbers above the 0..127 range of MIDI CCs. For
    // anything unassigned, `id` is left as the caller set it.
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
    // Answers for the interface this class adds and leaves the rest to EditController.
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
    // Both bases declare addRef and release. Forwarding them to EditController keeps one count,
    // whichever interface a reference was taken through.
    uint32 PLUGIN_API addRef() override { return EditController::addRef(); }
    uint32 PLUGIN_API release() override { return EditController::release(); }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override
    {
        {
            // The lock covers the log entry alone and is released before EditController runs. The
            // call is logged before the base has accepted it, so an unknown id appears in the log
            // too.
            std::lock_guard<std::mutex> lock(setMutex);
            setCalls.emplace_back(id, value);
        }
        return EditController::setParamNormalized(id, value);
    }
    // Returns a copy made under the lock, so a test can walk it while another thread is still
    // setting parameters.
    std::vector<std::pair<Vst::ParamID, double>> SetCalls()
    {
        std::lock_guard<std::mutex> lock(setMutex);
        return setCalls;
    }

    std::mutex setMutex;
    std::vector<std::pair<Vst::ParamID, double>> setCalls;
    int32 setStates = 0;
    int32 stateLength = 1000;
    char stateSeed = 0;
};

// Lives as a member of StubInstance, not on the heap. It keeps `mVendor` as a bare pointer and
// `mSeen` as a reference, so both have to outlive it.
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
    // Counts without deleting, since the owner destroys the factory by scope.
    uint32 PLUGIN_API release() override { return --refs; }
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        *info = PFactoryInfo(mVendor, "", "", 0);
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 2; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        // The controller comes first, so a host has to choose the processor by its category and
        // not by its position.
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
            // The new object starts with one reference; queryInterface adds the caller's (2) and
            // the release below drops the creator's (1). If `iid` is not supported, no reference
            // is added and that release deletes the object.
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
    // Uncounted pointers to the objects created last, for tests to look into. They are usable only
    // while the host still holds its references, and a second createInstance of the same class
    // overwrites them.
    StubProcessor* processor = nullptr;
    StubController* controller = nullptr;

private:
    BlockSeen& mSeen;
    int32 mCount;
    const char* mVendor;
};

// Notes automation requests as text and does nothing further with them: a set request does not
// come back to the effect as a parameter update.
class RecordingController final : public AAX_IController
{
public:
    AAX::Result GetSampleRate(float* r) const override
    {
        // On failure `*r` is left untouched.
        if (failRate)
            return AAX::kErrorUnimplemented;
        *r = rate;
        return AAX::kSuccess;
    }
    AAX::Result GetInputStemFormat(uint32_t* f) const override
    {
        *f = inputStem;
        return AAX::kSuccess;
    }
    AAX::Result GetOutputStemFormat(uint32_t* f) const override
    {
        *f = outputStem;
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
        // std::to_string prints six decimals, so a value of 0.5 ends the entry as "0.500000";
        // comparisons have to use that form.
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
    uint32_t inputStem = AAX::eStemFormat_Stereo;
    uint32_t outputStem = AAX::eStemFormat_Stereo;
    int32_t latency = -1;
    std::vector<std::string> requests;
};

// An instance of the bridge over the stub plug-in, initialised by a host.
struct StubInstance
{
    explicit StubInstance(int32 count = 6, bool failRate = false, uint32_t inputStem = AAX::eStemFormat_Stereo,
                          uint32_t outputStem = AAX::eStemFormat_Stereo)
        : factory(seen, count, "KORVANE")
    {
        // An unconfigured logger, as in a host without "log.conf".
        CSingleton<CLog>::DestroyInstance();
        // Set before Initialize receives the controller, so that whatever it asks for there
        // already has the test's values.
        controller.failRate = failRate;
        controller.inputStem = inputStem;
        controller.outputStem = outputStem;
        // The parameters and the host need each other: CFakeHostVST3 takes the parameters'
        // pointer, so they are built with an empty host first and given the real one below.
        parameters = std::make_unique<AAXBridge_Parameters>(std::unique_ptr<IFakeHost>());
        auto host = std::make_unique<CFakeHostVST3>(parameters.get(), &factory);
        // Taken before the move empties `host`. The parameters own the object from then on, and
        // `fake` is a borrowed view of it.
        fake = host.get();
        parameters->fakeHost = std::move(host);
        fake->Load();
        parameters->Initialize(&controller);
    }
    CVST3Loader& Loader() { return *fake->Loader(); }
    // Drives the loader directly, with no audio buffers bound and without the algorithm function.
    void Block(int32_t frames = 64)
    {
        Loader().bindAudioBuffers(nullptr, nullptr, nullptr);
        Loader().processBlock(frames);
    }

    // Declaration order matters: members are destroyed in reverse, so the parameters and the host
    // they own go first, while the controller, the factory and `seen` that they refer to still
    // exist.
    BlockSeen seen;
    StubFactory factory;
    RecordingController controller;
    std::unique_ptr<AAXBridge_Parameters> parameters;
    CFakeHostVST3* fake = nullptr;
};

// A MIDI node holding fixed packets.
class PacketNode final : public AAX_IMIDINode
{
public:
    // The stream points into mPackets, so the packets are moved in first and the vector must not
    // be resized afterwards. Copying the node would leave the copy's stream pointing at the
    // source's packets.
    explicit PacketNode(std::vector<AAX_CMidiPacket> packets) : mPackets(std::move(packets))
    {
        mStream.mBuffer = mPackets.data();
        mStream.mBufferSize = static_cast<uint32_t>(mPackets.size());
    }
    AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
    AAX_ITransport* GetTransport() override { return nullptr; }
    AAX::Result PostMIDIPacket(AAX_CMidiPacket*) override { return AAX::kErrorUnimplemented; }

private:
    std::vector<AAX_CMidiPacket> mPackets;
    AAX_CMidiStream mStream;
};

// The length is 3 for each message, including channel pressure, which uses one data byte and
// leaves d2 without meaning.
inline AAX_CMidiPacket Packet(uint8_t status, uint8_t d1, uint8_t d2, uint32_t offset = 3)
{
    AAX_CMidiPacket p;
    p.mTimestamp = offset;
    p.mLength = 3;
    p.mData[0] = status;
    p.mData[1] = d1;
    p.mData[2] = d2;
    return p;
}

// Sixteen packets of one block: notes on and off, CC 7, aftertouch, bends.
inline std::vector<AAX_CMidiPacket> BusyBlockPackets()
{
    std::vector<AAX_CMidiPacket> packets;
    // Group i starts at sample i * 8 and its packets lie at +0, +4, +1 and +2, so the list is not
    // sorted by time. The last offset is 3 * 8 + 4 = 28, which needs a block of at least 29
    // frames.
    for (uint8_t i = 0; i < 4; ++i)
    {
        packets.push_back(Packet(0x90, static_cast<uint8_t>(60 + i), 100, i * 8u));
        packets.push_back(Packet(0x80, static_cast<uint8_t>(60 + i), 0, i * 8u + 4));
        packets.push_back(Packet(0xB0, 7, static_cast<uint8_t>(i * 20), i * 8u + 1));
        // Even groups send aftertouch of 0 and 20. Odd ones send a bend with 10 or 30 as its low
        // byte and 64 as its high one: 64 * 128 + 10 = 8202, just above the centre of 8192.
        packets.push_back(Packet(i % 2 == 0 ? 0xD0 : 0xE0, static_cast<uint8_t>(i * 10), 64, i * 8u + 2));
    }
    return packets;
}

// The algorithm context of one instance, with its buffers.
struct BridgeBlock
{
    // The other three buffers are copies of in0, which works because in0 is declared, and
    // therefore initialised, before them.
    BridgeBlock(AAXBridge_Parameters& parameters, int32_t frames, std::vector<AAX_CMidiPacket> packets)
        : in0(static_cast<size_t>(frames), 0.0f), in1(in0), out0(in0), out1(in0), node(std::move(packets)),
          frameCount(frames), data{&parameters}
    {
        ins[0] = in0.data();
        ins[1] = in1.data();
        outs[0] = out0.data();
        outs[1] = out1.data();
        // The positions are the contract with the algorithm, which finds each field by its index
        // in the context; entries must keep their order, and the two null ones hold their places.
        // As these are addresses, a change to `bypass` or `rate` is seen by the next Render.
        void* f[11] = {&bypass, &rate, &node, nullptr, nullptr, ins, outs, &sideChain, &frameCount, spare, &data};
        for (int i = 0; i < 11; ++i)
            fields[i] = f[i];
        // From here the object holds pointers into itself, so it has to stay where it was built; a
        // copy would still refer to the first one's fields.
        context = fields;
    }
    // The algorithm takes a begin and an end pointer over a list of contexts; `&context + 1` makes
    // it a list of one.
    void Render() { AAXBridge_AlgorithmProcessFunction(&context, &context + 1); }

    std::vector<float> in0, in1, out0, out1;
    const float* ins[2]{};
    float* outs[2]{};
    PacketNode node;
    int32_t bypass = 0;
    float rate = 48000.0f;
    int32_t sideChain = 0;
    int32_t frameCount;
    unsigned char spare[8]{};
    // Borrows the address of the parameters, which therefore have to outlive this block.
    AAXBridge_PrivateData data;
    void* fields[11]{};
    AAX::Context context = nullptr;
};

} // namespace aaxstub
