#pragma once
// Helpers around the VST3 per-block process record: walking and clearing the
// output buses, the note events a plug-in keeps over blocks it cannot play,
// and, for the host side of tests and benchmarks, fixed-capacity event lists,
// parameter-change queues and a process record that owns its buffers.
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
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
class ParamValueQueue : public Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue(int32 capacity = 64);
    virtual ~ParamValueQueue() = default;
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
    std::vector<ParamValueQueue> mQueues;
    int32 mCount = 0;
};

// A process record for a host: owns stereo-or-other buses of 32-bit buffers,
// an event list, parameter changes and a process context.
class HostProcessData
{
public:
    // Channel counts per input and output bus; maxFrames per channel.
    HostProcessData(const std::vector<int32>& inputChannels, const std::vector<int32>& outputChannels,
                    int32 maxFrames);
    HostProcessData(const HostProcessData&) = delete;
    HostProcessData& operator=(const HostProcessData&) = delete;

    // Prepares the record for a block of `frames` (at most maxFrames) and
    // clears events and parameter changes.
    Vst::ProcessData& Prepare(int32 frames, double sampleRate);
    Vst::ProcessData& Data() { return mData; }
    EventList& Events() { return mEvents; }
    ParameterChanges& InputChanges() { return mInputChanges; }
    ParameterChanges& OutputChanges() { return mOutputChanges; }
    Vst::ProcessContext& Context() { return mContext; }
    float* OutputChannel(int32 bus, int32 channel) { return mOutputPointers[static_cast<size_t>(bus)][static_cast<size_t>(channel)]; }
    float* InputChannel(int32 bus, int32 channel) { return mInputPointers[static_cast<size_t>(bus)][static_cast<size_t>(channel)]; }

private:
    void MakeBuses(const std::vector<int32>& channels, std::vector<Vst::AudioBusBuffers>& buses,
                   std::vector<std::vector<float*>>& pointers);

    int32 mMaxFrames;
    std::vector<std::vector<float>> mStorage;
    std::vector<std::vector<float*>> mInputPointers;
    std::vector<std::vector<float*>> mOutputPointers;
    std::vector<Vst::AudioBusBuffers> mInputBuses;
    std::vector<Vst::AudioBusBuffers> mOutputBuses;
    EventList mEvents;
    ParameterChanges mInputChanges;
    ParameterChanges mOutputChanges;
    Vst::ProcessContext mContext{};
    Vst::ProcessData mData{};
};

} // namespace Korvane::vst3support
