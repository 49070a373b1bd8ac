/*
 * Supplies the host side of a VST 3 process call: event lists, parameter change queues, audio
 * buses and a ready-made block that ties them together. The event and parameter containers get
 * their room in their constructors and refuse additions beyond it, so filling them during
 * processing allocates nothing. HostProcessData owns the channel memory its bus records point
 * into, and HostBlock connects these parts once and then resets them for each block in Prepare.
 * HeldNoteEvents stores notes from blocks and later presents them ahead of another block's events.
 */
#include "vst3support/ProcessDataHelpers.h"

#include <algorithm>
#include <cstring>

namespace Korvane::vst3support {

void ClearOutputs(Vst::ProcessData& data)
{
    ForEachOutputChannel(data, [](float* channel, int32 frames) {
        std::memset(channel, 0, sizeof(float) * static_cast<size_t>(frames));
    });
    if (data.outputs == nullptr)
        return;
    for (int32 b = 0; b < data.numOutputs; ++b)
    {
        const int32 n = std::min<int32>(data.outputs[b].numChannels, 64);
        // One bit per channel marks it silent: 2 channels give (1 << 2) - 1 = 3. With 64 channels
        // the shift would be as wide as the type, which is undefined, so all bits are set
        // directly.
        data.outputs[b].silenceFlags = n >= 64 ? ~uint64{0} : ((uint64{1} << n) - 1);
    }
}

// --- EventList ---

EventList::EventList(int32 capacity) : mEvents(static_cast<size_t>(std::max<int32>(capacity, 0))) {}

tresult EventList::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    e = mEvents[static_cast<size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Vst::Event& e)
{
    // A full list refuses the event and does not grow.
    if (mCount >= static_cast<int32>(mEvents.size()))
        return kResultFalse;
    mEvents[static_cast<size_t>(mCount++)] = e;
    return kResultOk;
}

tresult EventList::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IEventList::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IEventList*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// --- HeldNoteEvents ---

HeldNoteEvents::HeldNoteEvents(int32 capacity) : mEvents(static_cast<size_t>(std::max<int32>(capacity, 1))) {}

// Stores the note-ons and note-offs of a block and skips other events. Returns how many notes were
// lost for lack of room, counting both those refused and those pushed out.
int32 HeldNoteEvents::Keep(Vst::IEventList* events)
{
    if (events == nullptr)
        return 0;
    int32 lost = 0;
    const int32 n = events->getEventCount();
    for (int32 i = 0; i < n; ++i)
    {
        Vst::Event e{};
        if (events->getEvent(i, e) != kResultOk)
            continue;
        if (e.type != Vst::Event::kNoteOnEvent && e.type != Vst::Event::kNoteOffEvent)
            continue;
        // The offset belonged to the original block; kept notes play at the start of a later one.
        e.sampleOffset = 0;
        lost += KeepOne(e);
    }
    return lost;
}

// When full, a note-off is worth more than a note-on, because losing it could leave a note
// sounding. With room for 2 and on A, on B stored, off A pushes out on A and leaves on B, off A,
// with 1 lost. A new note-on is refused, as is a note-off when only note-offs are stored.
int32 HeldNoteEvents::KeepOne(const Vst::Event& e)
{
    int32 lost = 0;
    if (mCount == static_cast<int32>(mEvents.size()))
    {
        if (e.type != Vst::Event::kNoteOffEvent)
            return 1;
        const auto begin = mEvents.begin();
        const auto end = begin + mCount;
        const auto on = std::find_if(begin, end, [](const Vst::Event& k) { return k.type == Vst::Event::kNoteOnEvent; });
        if (on == end)
            return 1;
        // Closes the gap by shifting later events down, which keeps their order of arrival.
        std::move(on + 1, end, on);
        --mCount;
        lost = 1;
    }
    mEvents[static_cast<size_t>(mCount++)] = e;
    return lost;
}

// With nothing kept, the block's own list is returned and this object stays out of the way.
// Otherwise the block is only borrowed: it must outlive the use of the returned list, until Clear
// drops it. A null block is allowed and adds no events.
Vst::IEventList* HeldNoteEvents::PlayWith(Vst::IEventList* block)
{
    if (mCount == 0)
        return block;
    mBlock = block;
    return this;
}

void HeldNoteEvents::Clear()
{
    mCount = 0;
    mBlock = nullptr;
}

int32 HeldNoteEvents::getEventCount()
{
    return mCount + (mBlock != nullptr ? std::max<int32>(mBlock->getEventCount(), 0) : 0);
}

tresult HeldNoteEvents::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0)
        return kInvalidArgument;
    if (index < mCount)
    {
        e = mEvents[static_cast<size_t>(index)];
        return kResultOk;
    }
    // Indexes after the kept events continue into the block: with 3 kept, index 4 reads the
    // block's event 1.
    return mBlock != nullptr ? mBlock->getEvent(index - mCount, e) : kInvalidArgument;
}

tresult HeldNoteEvents::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IEventList::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IEventList*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// --- ParameterValueQueue ---

ParameterValueQueue::ParameterValueQueue(int32 capacity) : mPoints(static_cast<size_t>(std::max<int32>(capacity, 1))) {}

tresult ParameterValueQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    sampleOffset = mPoints[static_cast<size_t>(index)].offset;
    value = mPoints[static_cast<size_t>(index)].value;
    return kResultOk;
}

tresult ParameterValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points are kept ordered by offset; a point at an existing offset
    // replaces it.
    int32 pos = 0;
    while (pos < mCount && mPoints[static_cast<size_t>(pos)].offset < sampleOffset)
        ++pos;
    // Tested before the room check, so a full queue still accepts a new value at an offset it
    // already holds.
    if (pos < mCount && mPoints[static_cast<size_t>(pos)].offset == sampleOffset)
    {
        mPoints[static_cast<size_t>(pos)].value = value;
        index = pos;
        return kResultOk;
    }
    if (mCount >= static_cast<int32>(mPoints.size()))
        return kResultFalse;
    // Shifts from the back so that no point is overwritten before it is copied. With offsets 0 and
    // 64, adding 32 moves 64 to index 2 and puts the new point at index 1.
    for (int32 i = mCount; i > pos; --i)
        mPoints[static_cast<size_t>(i)] = mPoints[static_cast<size_t>(i - 1)];
    mPoints[static_cast<size_t>(pos)] = {sampleOffset, value};
    ++mCount;
    index = pos;
    return kResultOk;
}

tresult ParameterValueQueue::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// --- ParameterChanges ---

ParameterChanges::ParameterChanges(int32 maxParameters, int32 pointsPerParameter)
{
    // All queues are built here; later only the first mCount count as in use. As the vector does
    // not grow afterwards, the queue pointers handed out stay valid.
    mQueues.reserve(static_cast<size_t>(std::max<int32>(maxParameters, 0)));
    for (int32 i = 0; i < maxParameters; ++i)
        mQueues.emplace_back(pointsPerParameter);
}

Vst::IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return &mQueues[static_cast<size_t>(index)];
}

// A parameter has one queue per block: a known id gets its existing queue back, a new id takes the
// next unused one. Null means every queue is taken, and index is then left unchanged.
Vst::IParamValueQueue* ParameterChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    for (int32 i = 0; i < mCount; ++i)
    {
        if (mQueues[static_cast<size_t>(i)].getParameterId() == id)
        {
            index = i;
            return &mQueues[static_cast<size_t>(i)];
        }
    }
    if (mCount >= static_cast<int32>(mQueues.size()))
        return nullptr;
    index = mCount;
    mQueues[static_cast<size_t>(mCount)].reset(id);
    return &mQueues[static_cast<size_t>(mCount++)];
}

tresult ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// --- HostProcessData ---

HostProcessData::~HostProcessData()
{
    unprepare();
}

bool HostProcessData::prepare(Vst::IComponent& component, int32 bufferSamples, int32 sampleSize)
{
    auto channels = [&component](Vst::BusDirection direction) {
        std::vector<int32> counts(static_cast<size_t>(std::max<int32>(component.getBusCount(Vst::kAudio, direction), 0)),
                                  0);
        for (size_t i = 0; i < counts.size(); ++i)
        {
            Vst::BusInfo info{};
            // A bus that gives no information keeps its place with 0 channels, so later buses keep
            // their index.
            if (component.getBusInfo(Vst::kAudio, direction, static_cast<int32>(i), info) == kResultOk)
                counts[i] = std::max<int32>(info.channelCount, 0);
        }
        return counts;
    };
    return prepare(channels(Vst::kInput), channels(Vst::kOutput), bufferSamples, sampleSize);
}

bool HostProcessData::prepare(const std::vector<int32>& inputChannels, const std::vector<int32>& outputChannels,
                              int32 bufferSamples, int32 sampleSize)
{
    // Old buffers go first, so a refused sample size leaves the object empty and not with stale
    // buses. Only 32-bit samples are supported.
    unprepare();
    if (sampleSize != Vst::kSample32)
        return false;
    symbolicSampleSize = Vst::kSample32;
    MakeBuses(inputChannels, bufferSamples, mInputs);
    MakeBuses(outputChannels, bufferSamples, mOutputs);
    numInputs = static_cast<int32>(mInputs.records.size());
    inputs = mInputs.records.empty() ? nullptr : mInputs.records.data();
    numOutputs = static_cast<int32>(mOutputs.records.size());
    outputs = mOutputs.records.empty() ? nullptr : mOutputs.records.data();
    return true;
}

void HostProcessData::MakeBuses(const std::vector<int32>& channels, int32 bufferSamples, Buses& buses)
{
    // Both outer vectors get their final size before the loop, because each record stores the
    // address of its pointer array.
    buses.records.assign(channels.size(), Vst::AudioBusBuffers{});
    buses.pointers.assign(channels.size(), {});
    for (size_t b = 0; b < channels.size(); ++b)
    {
        const int32 count = std::max<int32>(channels[b], 0);
        std::vector<Vst::Sample32*>& pointers = buses.pointers[b];
        // The array has at least kMinChannelRoom entries even for a bus with fewer channels;
        // entries past the channel count stay null.
        pointers.assign(static_cast<size_t>(std::max(count, kMinChannelRoom)), nullptr);
        // Without a positive buffer size no sample memory is made and the channel pointers remain
        // null.
        if (bufferSamples > 0)
            for (int32 c = 0; c < count; ++c)
            {
                mStorage.emplace_back(static_cast<size_t>(bufferSamples), 0.0f);
                pointers[static_cast<size_t>(c)] = mStorage.back().data();
            }
        buses.records[b].numChannels = count;
        buses.records[b].silenceFlags = 0;
        buses.records[b].channelBuffers32 = pointers.data();
    }
}

void HostProcessData::unprepare()
{
    inputs = nullptr;
    outputs = nullptr;
    numInputs = 0;
    numOutputs = 0;
    mInputs = {};
    mOutputs = {};
    mStorage.clear();
}

// --- HostBlock ---

HostBlock::HostBlock(const std::vector<int32>& inputChannels, const std::vector<int32>& outputChannels,
                     int32 maxFrames)
    : mMaxFrames(std::max<int32>(maxFrames, 0))
{
    // At least one sample is allocated even when the maximum is 0, since a size of 0 would leave
    // the channel pointers null.
    mData.prepare(inputChannels, outputChannels, std::max<int32>(mMaxFrames, 1), Vst::kSample32);
    mData.processMode = Vst::kRealtime;
    // The record points at members of this object, so it is only valid while the block stays at
    // its address.
    mData.inputEvents = &mEvents;
    mData.inputParameterChanges = &mInputChanges;
    mData.outputParameterChanges = &mOutputChanges;
    mData.processContext = &mContext;
    mContext.tempo = 120.0;
    mContext.timeSigNumerator = 4;
    mContext.timeSigDenominator = 4;
    // Only tempo and time signature are flagged as valid; the other optional context fields are
    // not to be read.
    mContext.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid;
}

// Call before each block. The frame count is limited to the allocated size: with a maximum of 512,
// asking for 600 gives 512. Events, changes and silence flags are reset, but audio samples keep
// what the last block left in them.
Vst::ProcessData& HostBlock::Prepare(int32 frames, double sampleRate)
{
    mData.numSamples = std::clamp<int32>(frames, 0, mMaxFrames);
    mEvents.clear();
    mInputChanges.clear();
    mOutputChanges.clear();
    mContext.sampleRate = sampleRate;
    for (int32 b = 0; b < mData.numOutputs; ++b)
        mData.outputs[b].silenceFlags = 0;
    for (int32 b = 0; b < mData.numInputs; ++b)
        mData.inputs[b].silenceFlags = 0;
    return mData;
}

} // namespace Korvane::vst3support
