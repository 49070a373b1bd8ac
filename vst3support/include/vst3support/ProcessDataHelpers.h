#pragma once
// Helpers around the VST3 per-block process record: walking and clearing the
// output buses, the note events a plug-in keeps over blocks it cannot play,
// and, for the host side of tests and benchmarks, fixed-capacity event lists,
// parameter-change queues, the host's process record and a test host's block.
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace Korvane::vst3support {

using namespace Steinberg;

// Calls fn(float* channel, int32 frames) for every non-null 32-bit channel of
// every output bus.
template <typename Fn>
void ForEachOutputChannel(Vst::ProcessData& data, Fn&& fn)
{
    if (data.outputs == nullptr || data.numSamples <= 0)
        return;
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        Vst::AudioBusBuffers& bus = data.outputs[b];
        if (bus.channelBuffers32 == nullptr)
            continue;
        for (int32 c = 0; c < bus.numChannels; ++c)
            if (bus.channelBuffers32[c] != nullptr)
                fn(bus.channelBuffers32[c], data.numSamples);
    }
}

// Writes zeros into every output channel and sets the silence flags.
void ClearOutputs(Vst::ProcessData& data);

// An event list of fixed capacity (no allocation after construction).
class EventList : public Vst::IEventList
{
public:
    explicit EventList(int32 capacity = 1024);
    virtual ~EventList() = default;
    void clear() { mCount = 0; }

    int32 PLUGIN_API getEventCount() override { return mCount; }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override;
    tresult PLUGIN_API addEvent(Vst::Event& e) override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<Vst::Event> mEvents;
    int32 mCount = 0;
};

// The note-ons and note-offs of blocks whose events cannot be played when
// they come, kept for the first block that plays again (fixed capacity, no
// allocation after construction). That block's event list is the kept events
// at offset 0, in the order they came, followed by the block's own.
// When full, a note-off takes the place of the oldest kept note-on, so that
// no note is left hanging (a note-off without its note-on does nothing);
// a note-on, or a note-off with no note-on left to replace, is not kept.
class HeldNoteEvents : public Vst::IEventList
{
public:
    explicit HeldNoteEvents(int32 capacity = 512);
    virtual ~HeldNoteEvents() = default;

    // Keeps the note events of `events` (null: none); answers how many note
    // events were given up for want of room (not kept, or replaced).
    int32 Keep(Vst::IEventList* events);
    bool Empty() const { return mCount == 0; }
    // The list to play a block with: `block` itself when nothing is kept,
    // else this list, the kept events then those of `block`, until Clear.
    Vst::IEventList* PlayWith(Vst::IEventList* block);
    // Forgets the kept events (they were played, or are stale).
    void Clear();

    int32 PLUGIN_API getEventCount() override;
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override;
    // Events are kept with Keep only.
    tresult PLUGIN_API addEvent(Vst::Event&) override { return Steinberg::kResultFalse; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    // 1 when an event was given up for `e` (itself or a kept note-on).
    int32 KeepOne(const Vst::Event& e);

    std::vector<Vst::Event> mEvents;
    int32 mCount = 0;
    Vst::IEventList* mBlock = nullptr;
};

// One parameter's points in a block.
class ParameterValueQueue : public Vst::IParamValueQueue
{
public:
    explicit ParameterValueQueue(int32 capacity = 64);
    virtual ~ParameterValueQueue() = default;
    void reset(Vst::ParamID id)
    {
        mId = id;
        mCount = 0;
    }

    Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    int32 PLUGIN_API getPointCount() override { return mCount; }
    tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    struct Point
    {
        int32 offset;
        Vst::ParamValue value;
    };
    Vst::ParamID mId = 0;
    std::vector<Point> mPoints;
    int32 mCount = 0;
};

// The block's parameter changes: a fixed pool of queues.
class ParameterChanges : public Vst::IParameterChanges
{
public:
    explicit ParameterChanges(int32 maxParameters = 128, int32 pointsPerParameter = 64);
    virtual ~ParameterChanges() = default;
    void clear() { mCount = 0; }

    int32 PLUGIN_API getParameterCount() override { return mCount; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<ParameterValueQueue> mQueues;
    int32 mCount = 0;
};

// The host's per-block process record: a Vst::ProcessData that makes and
// frees its bus records, one per audio bus with the bus's channel count.
// With a buffer size each channel gets a zeroed buffer of its own; with 0
// every channel pointer is null, for a host that points the channels at its
// own buffers before each block. The other fields (events, parameter
// changes, context, sample count) are the host's to set. 32-bit samples only.
class HostProcessData : public Vst::ProcessData
{
public:
    // Every bus record has room for at least this many channel pointers, so
    // that a host may bind a stereo pair to a bus that was mono when it was
    // prepared.
    static constexpr int32 kMinChannelRoom = 2;

    HostProcessData() = default;
    ~HostProcessData();
    HostProcessData(const HostProcessData&) = delete;
    HostProcessData& operator=(const HostProcessData&) = delete;

    // Bus records for the component's audio buses (a bus whose info cannot
    // be read has no channels). False, with no buses, for another sample size.
    bool prepare(Vst::IComponent& component, int32 bufferSamples, int32 sampleSize);
    // Bus records with these channel counts per input and output bus.
    bool prepare(const std::vector<int32>& inputChannels, const std::vector<int32>& outputChannels,
                 int32 bufferSamples, int32 sampleSize);
    // Frees the bus records; the record has no buses afterwards.
    void unprepare();

private:
    struct Buses
    {
        std::vector<Vst::AudioBusBuffers> records;
        std::vector<std::vector<Vst::Sample32*>> pointers;
    };
    void MakeBuses(const std::vector<int32>& channels, int32 bufferSamples, Buses& buses);

    Buses mInputs;
    Buses mOutputs;
    std::vector<std::vector<Vst::Sample32>> mStorage;
};

// A test host's block: a process record with buffers of its own, an event
// list, parameter changes and a process context.
class HostBlock
{
public:
    // Channel counts per input and output bus; maxFrames per channel.
    HostBlock(const std::vector<int32>& inputChannels, const std::vector<int32>& outputChannels, int32 maxFrames);
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    // Prepares the record for a block of `frames` (at most maxFrames) and
    // clears events and parameter changes.
    Vst::ProcessData& Prepare(int32 frames, double sampleRate);
    Vst::ProcessData& Data() { return mData; }
    EventList& Events() { return mEvents; }
    ParameterChanges& InputChanges() { return mInputChanges; }
    ParameterChanges& OutputChanges() { return mOutputChanges; }
    Vst::ProcessContext& Context() { return mContext; }
    float* OutputChannel(int32 bus, int32 channel) { return mData.outputs[bus].channelBuffers32[channel]; }
    float* InputChannel(int32 bus, int32 channel) { return mData.inputs[bus].channelBuffers32[channel]; }

private:
    int32 mMaxFrames;
    EventList mEvents;
    ParameterChanges mInputChanges;
    ParameterChanges mOutputChanges;
    Vst::ProcessContext mContext{};
    HostProcessData mData;
};

} // namespace Korvane::vst3support
