/*
 * Moves parameter values, data blocks, MIDI and audio pointers between the message thread, the
 * host and the engine of each slot. A block runs as set-up (SetUpKorvaneProcessData, SetUpMidi),
 * the engine's own work, then TearDownKorvaneProcessData; slot 0 goes first because it advances
 * the block serial and picks the mappings that later slots read. The threads meet in per-slot
 * queues, atomics and the table of slot values. Engine reports wait in output queues until
 * timerCallback delivers them on the message thread. Bind has to come first: pushes, block set-up
 * and timer check for it.
 */
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>

#include <juce_events/juce_events.h>

#include "wrapperlib/KorvaneProcessor/AudioThreadReport.h"
#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Midi/MidiAssignmentTable.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/Log.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

// Engine data parameters larger than this are not given a preallocated
// store: the engine's description is outside input.
constexpr uint64_t kMaxLargeMessage = 16u * 1024u * 1024u;
// The MIDI family of polyphonic pressure, and the family's own entry (not
// one of a channel).
constexpr int32_t kPolyPressureController = 131;
constexpr int32_t kFamilyEntry = 17;

// A converted event's note, channel and velocity for the report line.
int64_t MidiDetail(const KorvaneMIDIPacket& p)
{
    // Note, channel and velocity get separate bit fields so one integer can travel with a report.
    // Note 60 on channel nibble 2 with velocity 100 gives 60 * 65536 + 2 * 256 + 100 = 3932772.
    return (static_cast<int64_t>(p.data1) << 16) | (static_cast<int64_t>(p.status & 0x0F) << 8) | p.data2;
}

// A 0x90 status with velocity 0 is a note-off in MIDI, so the status alone does not decide. The
// channel nibble is masked out: 0x93 with velocity 1 passes, 0x93 with velocity 0 does not.
bool IsNoteOn(const KorvaneMIDIPacket& p)
{
    return (p.status & 0xF0) == 0x90 && (p.data2 & 0x7F) != 0;
}
// The exact counterpart of IsNoteOn for the two note statuses: a 0x80 or 0x90 packet satisfies one
// of them and not the other. For other statuses, such as 0xB0, both are false, which
// DispatchMidiPacket uses to recognise non-note messages.
bool IsNoteOff(const KorvaneMIDIPacket& p)
{
    return (p.status & 0xF0) == 0x80 || ((p.status & 0xF0) == 0x90 && (p.data2 & 0x7F) == 0);
}
// Truncates instead of rounding: 0.5 gives 63.5 and so 63, 1.0 gives 127. A velocity below 1/127
// becomes 0, and a note-on carrying it then counts as a note-off in IsNoteOff.
uint8_t ToMidiByte(float normalized)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(normalized * 127.0f), 0, 127));
}

} // namespace

// Keeps the present buffer, with the samples in it, when the rate has not changed. Otherwise a new
// buffer replaces it, with a capacity worked out from the rate; a negative rate is treated as 0
// for the capacity.
void FeedbackStream::SetSampleRate(float rate)
{
    if (mBuffer && rate == mSampleRate.load(std::memory_order_relaxed))
        return;
    auto fresh = std::make_unique<CircularBuffer>(CapacityFor(std::max(rate, 0.0f)));
    // The new buffer was made before this point, so a failed allocation leaves the old buffer and
    // rate in place. After the swap the old buffer belongs to `fresh` and is freed on return.
    mBuffer.swap(fresh);
    mSampleRate.store(rate, std::memory_order_relaxed);
}

// Tells whether a display still reads the stream. It compares the read counter with the one seen
// at the previous call, and so must be called once per block with that block's frame count, or the
// measured silence is wrong.
bool FeedbackStream::TakeReadState(uint32_t frames) noexcept
{
    const uint32_t reads = mReads.load(std::memory_order_relaxed);
    if (reads != mSeenReads)
    {
        // A changed counter means someone read since the last call: remember it and start the
        // unread span again from zero.
        mSeenReads = reads;
        mUnreadFrames = 0;
        return true;
    }
    mUnreadFrames += frames;
    const float rate = std::max(mSampleRate.load(std::memory_order_relaxed), 0.0f);
    // Grace period: a stream without new reads still counts as read until more than
    // kUnreadAfterSeconds of audio has passed. At 48000 Hz and 512 frames a block, each call
    // without a read adds about 10.7 ms. With a rate of 0 the limit is 0 frames.
    return static_cast<float>(mUnreadFrames) <= kUnreadAfterSeconds * rate;
}

ProcessDataManager::ProcessDataManager(bool startTimer) : mBlock(std::make_unique<QueueBlock>()), mStartTimer(startTimer)
{
    // Each queue is built over its own part of the block's storage, which therefore has to live as
    // long as the queues do.
    for (uint32_t s = 0; s < kSlotCount; ++s)
        mBlock->queues[s].emplace(mBlock->storage[s]);
    // The two scratch lists are cleared and refilled on the audio thread for mapped parameters.
    // Reserving here lets them be reused there without an allocation while they stay within
    // kMappingScratch entries.
    mMappingTargets.reserve(kMappingScratch);
    mMappingValues.reserve(kMappingScratch);
    // 20 milliseconds between ticks, about 50 ticks a second. Ticks that come before Bind are
    // harmless to the queues because timerCallback returns early until then.
    if (mStartTimer)
        juce::Timer::startTimer(20);
}

ProcessDataManager::~ProcessDataManager()
{
    CLog::Log("exit", kLogDebug, "In : ", __FILE__, ":", __LINE__,
              " Korvane::WrapperLib::ProcessDataManager::~ProcessDataManager");
    // The timer goes first: its callback pops the same queues that are emptied below.
    stopTimer();
    for (uint32_t s = 0; s < kSlotCount; ++s)
    {
        // An exception leaving a destructor would end the program. Catching per slot also lets the
        // remaining slots be emptied after one has failed.
        try
        {
            // MIDI is included here, since no later block will play the waiting packets.
            ClearSlotQueues(s, true);
        }
        catch (const std::exception& e)
        {
            CLog::Log("exit", kLogError, "ProcessDataManager: queues of slot ", s, " not released: ", e.what());
        }
    }
    CLog::Log("exit", kLogDebug, "Out : ", __FILE__, ":", __LINE__,
              " Korvane::WrapperLib::ProcessDataManager::~ProcessDataManager");
}

// One-time hook-up to the manager and the delivery callbacks. A second call is logged and changes
// nothing, so the callbacks given first stay in force.
void ProcessDataManager::Bind(ProcessorsManager* manager, std::function<void()> tick, Deliver deliver,
                              DeliverData deliverData)
{
    if (mSetUpFlag.load(std::memory_order_acquire))
    {
        CLog::Log("internal", kLogError, "second call to this function processDataManager::SetUp should not happen");
        return;
    }
    mTick = std::move(tick);
    mDeliver = std::move(deliver);
    mDeliverData = std::move(deliverData);
    mManager = manager;
    // Everything a running block or timer tick relies on is filled in before the flag is set at
    // the end: callbacks, manager, reserved ids and the values of slot 0.
    LookUpReservedIds();
    if (!mMidiChannelParamId)
        CLog::Log("internal", kLogError, "Couldn't find \"MIDI Channel\" reserved param.");
    RefreshSlotData(0);
    // Published last with release order, so a thread that sees the flag with acquire order also
    // sees the members written above.
    mSetUpFlag.store(true, std::memory_order_release);
}

void ProcessDataManager::StopDeliveries()
{
    // The delivery callbacks and the tick function are called from the timer, so stopping it ends
    // those calls. What is already queued stays in the queues.
    stopTimer();
}

// Resolves names to ids once, so the audio thread compares integers and does no text search. A
// name that is not found leaves its optional empty, and SetUpParams tests for that before it
// compares.
void ProcessDataManager::LookUpReservedIds()
{
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    mAllSoundsOffId = store.GetParamIdFromName(kControllerInstrumentId, "VST3_CtrlAllSoundsOff");
    mAllNotesOffId = store.GetParamIdFromName(kControllerInstrumentId, "VST3_CtrlAllNotesOff");
    mMidiChannelParamId = store.GetParamIdFromName(kControllerInstrumentId, "MIDI Channel");
}

// Just records the id. The value table, keyboard base, pressure id and message blocks of the slot
// follow at the next RefreshSlotData, so a change of instrument needs both calls, this one first.
void ProcessDataManager::SetSlotInstrumentId(uint32_t slot, int32_t instrumentId)
{
    if (slot < kSlotCount)
        mSlotInstrument[slot] = instrumentId;
}

// Rebuilds what the audio path looks up per slot: the table of values, the id of the first
// keyboard note, the polyphonic pressure id and the blocks for large messages. It resizes vectors
// and may allocate, so it must not run while a block uses the slot.
void ProcessDataManager::RefreshSlotData(uint32_t slot, const ValueLookup& currentValue)
{
    if (slot >= kSlotCount)
        return;
    // The audio thread, the rings' producer otherwise, feeds them only while
    // it runs slot 0, which is held here.
    if (slot == 0)
        SilencePartChannels();
    const int32_t instrument = mSlotInstrument[slot];
    // Instrument 0 is an empty part: there is no descriptor set to size the tables from.
    if (instrument == 0)
        return;
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    const InstrumentParamDesc* set = store.FindInstrumentParamDesc(instrument);
    if (set != nullptr && slot < kServedSlots)
    {
        SlotValues& values = mSlotParamValues[slot];
        // The resize may move the elements. The atomic references used elsewhere protect the
        // single entries, not the vector itself, which is why the slot has to be at rest here.
        values.vst.resize(set->GetVstParamCount(), 0.0f);
        values.internal.resize(set->GetInternalParamCount(), 0u);
        for (uint32_t i = 0; i < values.vst.size(); ++i)
        {
            const ParamDescriptor& d = set->GetVstDescriptors()[i];
            std::optional<ParamValue> v = currentValue ? currentValue(MakeSlotParamId(slot, i)) : std::nullopt;
            // Order of choice: the value the caller's lookup gives, else the descriptor's default.
            // Bind calls without a lookup and so starts slot 0 from defaults. Data values have no
            // place in the float table and are skipped.
            const ParamValue& value = v ? *v : d.mDefaultValue;
            if (!value.IsData())
                values.vst[i] = value.GetFloat();
        }
        for (uint32_t i = 0; i < values.internal.size(); ++i)
        {
            const ParamDescriptor& d = set->GetInternalDescriptors()[i];
            // The internal parameters share positions with the others and are told apart by
            // kInternalParamBit, so the bit has to be set before the lookup is asked.
            std::optional<ParamValue> v =
                currentValue ? currentValue(MakeSlotParamId(slot, i) | kInternalParamBit) : std::nullopt;
            const ParamValue& value = v ? *v : d.mDefaultValue;
            const void* bytes = nullptr;
            uint32_t size = 0;
            if (value.IsData())
                value.GetData(bytes, size);
            if (!value.IsData())
            {
                // Internal entries are raw 32-bit words because a parameter may hold either a
                // float or four bytes of data. A float is stored by its bit pattern, the form
                // WriteSlotParamValue and GetSlotParamValue use as well.
                const float f = value.GetFloat();
                std::memcpy(&values.internal[i], &f, 4);
            }
            else if (size == 4 && bytes != nullptr)
            {
                // Data of exactly four bytes is kept as it is. Data of another size does not fit
                // an entry and leaves the word unchanged.
                std::memcpy(&values.internal[i], bytes, 4);
            }
        }
    }
    // The id of the first note serves as base: note n is addressed as base + n, for n from 0 to
    // 127. Without such a parameter the base is emptied, so that a former instrument's ids are not
    // used for this one.
    if (const auto base = store.GetParamIdFromName(instrument, "KeyboardNote1"))
        mKeyboardNoteBases[slot] = MakeSlotParamId(slot, *base);
    else
        mKeyboardNoteBases[slot].reset();
    if (const auto pressure = store.GetMidiChannelParamId(instrument, kPolyPressureController, kFamilyEntry))
        mPolyPressureIds[slot] = MakeSlotParamId(slot, *pressure);
    else
        mPolyPressureIds[slot].reset();

    // The blocks for engine data messages that do not fit the arena: sized
    // for the largest data parameter the slot's engine reports.
    if (mManager != nullptr)
    {
        // Sizes above kMaxLargeMessage are left out of the maximum, not cut down to it. With
        // reported sizes of 4 KB, 1 MB and 40 MB the reserve is 1 MB. When nothing qualifies,
        // nothing is reserved.
        uint64_t largest = 0;
        if (ProcessorHandler* h = mManager->GetCurrentHandler(slot); h != nullptr && h->IsInitialised())
            for (const auto& [id, description] : h->GetParameterDescriptions(0))
                if (description.dataSize <= kMaxLargeMessage)
                    largest = std::max(largest, description.dataSize);
        if (largest > 0)
            mLargeStores[slot].Reserve(static_cast<size_t>(largest));
    }
}

// Acts just when the hardware is linked and the forward mode is 2. Both note-offs are queued
// before the sender is woken, so one wake-up covers the two.
void ProcessDataManager::SilencePartChannels() noexcept
{
    OutputMidiManager* out = GetMidiOutput();
    if (out == nullptr || !out->IsHardwareLinked() || out->GetMidiForwardMode() != 2)
        return;
    out->SendAllNotesOffOnAudioMidiOutputQueue(0);
    out->SendAllNotesOffOnAudioMidiOutputQueue(1);
    out->WakeSender();
}

// Empties the slot's queues and releases what the entries own. Queues of plain values are simply
// cleared; entries with a pointer are popped one by one, since dropping them would lose the
// memory.
void ProcessDataManager::ClearSlotQueues(uint32_t slot, bool includeMidi)
{
    if (slot >= kSlotCount)
        return;
    SlotQueues& q = GetQueues(slot);
    // Blocks in the input queue and in the release queue both come from the malloc in
    // PushParamDataToProcessorFromUIThread. The first have not reached an engine yet, the second
    // have come back from one; either way they end in free.
    DataPacket p{};
    while (q.mMessageInputQueue.Pop(p))
        std::free(const_cast<void*>(p.data));
    while (q.mMessageReleaseQueue.Pop(p))
        std::free(const_cast<void*>(p.data));
    q.mParamInputQueue.Clear();
    q.mCrossSlotParamQueue.Clear();
    // Without this flag the waiting notes survive the clearing and are played by a later block.
    if (includeMidi)
    {
        q.mUIMidiInputQueue.Clear();
        q.mPendingMidiQueue.Clear();
    }
    // These messages are not malloc blocks: their bytes lie in the queue's arena or in the slot's
    // store, and ReleaseMessage hands them back to the right one.
    MessageOutputQueue::Message m;
    while (q.mMessageOutputQueue.Pop(m))
        ReleaseMessage(slot, m);
    q.mParamOutputQueue.Clear();
}

// Brings the slot to `count` streams at the given rate. Streams are held by pointer, so those that
// remain keep their address when the list grows or shrinks; surplus ones are destroyed, and
// pointers to them end there.
void ProcessDataManager::ResizeFeedbackStreams(uint32_t slot, uint32_t count, float sampleRate)
{
    if (slot >= kSlotCount)
        return;
    auto& streams = mFeedbackStreams[slot];
    streams.resize(count);
    for (auto& stream : streams)
    {
        if (!stream)
            stream = std::make_unique<FeedbackStream>();
        stream->SetSampleRate(sampleRate);
    }
}

// Null for a slot or index out of range. The pointer is borrowed: it stays good until
// ResizeFeedbackStreams drops the stream.
FeedbackStream* ProcessDataManager::GetFeedbackStream(uint32_t slot, uint32_t index)
{
    if (slot >= kSlotCount || index >= mFeedbackStreams[slot].size())
        return nullptr;
    return mFeedbackStreams[slot][index].get();
}

// Turns an address given as a number back into a stream. The number is compared with the streams
// that exist and is not dereferenced, so one that belongs to no present stream gives null.
FeedbackStream* ProcessDataManager::FindFeedbackStream(uint64_t address) const
{
    if (address == 0)
        return nullptr;
    for (const auto& streams : mFeedbackStreams)
        for (const auto& stream : streams)
            if (stream && reinterpret_cast<uintptr_t>(stream.get()) == address)
                return stream.get();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Values and data from the controller.

bool ProcessDataManager::PushValue(uint32_t id, const ParamValue& value, const ParamDescriptor& d)
{
    if (value.IsData())
    {
        const void* bytes = nullptr;
        uint32_t size = 0;
        value.GetData(bytes, size);
        return PushParamDataToProcessorFromUIThread(id, bytes, size, d);
    }
    // A float goes down the same path as data, as its four raw bytes; the receiver copies them
    // back out because the descriptor says it is not a data parameter.
    const float f = value.GetFloat();
    return PushParamDataToProcessorFromUIThread(id, &f, sizeof f, d);
}

// Entry for the controller's values and data. While no block runs, the engine is set directly;
// during processing the value or a copy of the data goes into the slot's queue and is taken by
// SetUpParams. False means that nothing was delivered or queued.
bool ProcessDataManager::PushParamDataToProcessorFromUIThread(uint32_t id, const void* data, uint32_t size,
                                                              const ParamDescriptor& d)
{
    if (!IsSetUp())
    {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "message", kLogError,
                              "you need to call setup first to use the base processor ptr");
        return false;
    }
    const uint32_t slot = SlotOfParamId(id);
    // The slot is checked twice: against the number of slots the controller uses, which can
    // change, and below against kSlotCount, the size of the arrays indexed here.
    if (slot >= mControllerSlotCount.load(std::memory_order_relaxed))
    {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "internal", kLogError, "out of range param id ", id,
                              "\n[LOG] ## slot_id = ", slot);
        return false;
    }
    if (slot >= kSlotCount)
    {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "process", kLogError, "Slot id not defined ", slot);
        return false;
    }
    if (d.mName.empty())
    {
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "internal", kLogError,
                              "message could not be delivered because descriptor does not exist for param ", id);
        return false;
    }
    // These parameters have no counterpart in the engine. The on-screen keyboard is the case
    // handled here: its 128 ids are turned into MIDI notes. Others are logged and reported as
    // done, so that callers do not treat them as failures.
    if (d.mProcessorBinding == ProcessorBinding::NotTransmitted)
    {
        const auto base = mKeyboardNoteBases[slot];
        if (base && id >= *base && id < *base + 128 && !d.IsDataParameter() && data != nullptr && size == 4)
        {
            float value = 0.0f;
            std::memcpy(&value, data, 4);
            // The velocity decides between on and off: 0.5 gives 63 and a note-on (0x90), 0 gives
            // a note-off (0x80), and so does a value below 1/127. An id of base + 60 becomes note
            // 60, on channel nibble 0.
            const int32_t v = static_cast<int32_t>(value * 127.0f);
            KorvaneMIDIPacket p{};
            p.status = (v & 0xFF) != 0 ? 0x90 : 0x80;
            p.data1 = static_cast<uint8_t>(id - *base);
            p.data2 = static_cast<uint8_t>(v & 0x7F);
            p.sampleOffset = 0;
            p.length = 3;
            // Slot 0 stands for the whole instrument, so its keyboard plays into the MIDI queue of
            // every slot; another slot's keyboard plays just that slot.
            if (slot == 0)
            {
                for (uint32_t s = 0; s < kSlotCount; ++s)
                    GetQueues(s).mUIMidiInputQueue.Push(p);
            }
            else
            {
                GetQueues(slot).mUIMidiInputQueue.Push(p);
            }
            return true;
        }
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "internal", kLogInfo,
                              "this message is not handled yet for param ", d.mName);
        return true;
    }
    if (d.IsDataParameter())
    {
        // The default value's size is the upper limit for fixed-size data: with a 64-byte default,
        // 64 bytes or fewer pass and 65 are refused. Parameters with VariableSize have no such
        // limit here.
        const void* bytes = nullptr;
        uint32_t defaultSize = 0;
        d.mDefaultValue.GetData(bytes, defaultSize);
        if (size > defaultSize && !d.HasFlag(VariableSize))
        {
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "internal", kLogError,
                                  "message and data size are not coherent for param ", d.mName);
            return false;
        }
    }
    // The current engine is asked directly only while no block runs: during
    // processing the audio thread may be changing it, and values go through
    // the queues.
    auto currentHandler = [this, slot]() -> ProcessorHandler* {
        return mManager != nullptr ? mManager->GetCurrentHandler(slot) : nullptr;
    };
    if (!d.IsDataParameter())
    {
        float value = 0.0f;
        // memcpy, because the bytes need not be aligned for a float. With a null pointer or fewer
        // than four bytes the value stays 0.
        if (data != nullptr && size >= 4)
            std::memcpy(&value, data, 4);
        if (!IsProcessing())
        {
            ProcessorHandler* handler = currentHandler();
            Processor::ParameterPacket packet{};
            // CreateParameterPacket turns the controller's value into the engine's, and
            // SetParameter gets that converted value. The queued path stores the raw value instead
            // and converts in SetUpParams, where the engine of that block is known.
            if (handler == nullptr || !handler->CreateParameterPacket(d, value, packet) ||
                !handler->SetParameter(d, packet.value))
            {
                CLog::LogWithLocation(__FILE__, __LINE__, __func__, "message", kLogError,
                                      "Korvane::WrapperLib::ProcessDataManager::PushParamDataToProcessorFromUIThread "
                                      "CreateParamPacket failed for param ",
                                      d.mName);
                return false;
            }
            return true;
        }
        // The entry carries the slot's instrument of this moment. If the instrument has changed by
        // the time the entry is popped, SetUpParams drops it rather than apply it to a parameter
        // of a different instrument.
        if (GetQueues(slot).mParamInputQueue.Push(ParamInputEntry{mSlotInstrument[slot], id, value}))
            return true;
        CLog::LogWithLocation(__FILE__, __LINE__, __func__, "message", kLogError,
                              "Korvane::WrapperLib::ProcessDataManager::PushParamDataToProcessorFromUIThread Push "
                              "failed in mParamInputQueue for param ",
                              d.mName);
        return false;
    }
    CLog::Log("parameters", kLogInfo, "Controller::pushToProcessQueue Data (", d.mName, ")");
    if (!IsProcessing())
    {
        ProcessorHandler* handler = currentHandler();
        if (handler == nullptr || d.mProcessorParamIndex < 0)
            return false;
        // SetParameterData takes the size by pointer and may write to it, so it gets a local copy.
        uint32_t n = size;
        return handler->SetParameterData(static_cast<uint32_t>(d.mProcessorParamIndex), data, &n);
    }
    // At least one byte is asked for, because malloc(0) may return null, which would look like a
    // failed allocation.
    void* block = std::malloc(std::max<size_t>(size, 1));
    if (block == nullptr)
        return false;
    // The caller's buffer is copied since the block that takes it may run after the caller has
    // reused or freed its own.
    if (size != 0 && data != nullptr)
        std::memcpy(block, data, size);
    CLog::Log("message", kLogDebug, " Push on message queue ", d.mName, " : data ");
    // On success the queue owns the block: it passes to a block's record, then to the release
    // queue, and is freed by the timer. On failure ownership stayed here, so it is freed below.
    if (GetQueues(slot).mMessageInputQueue.Push(DataPacket{d.mProcessorParamIndex, size, block}))
        return true;
    std::free(block);
    CLog::LogWithLocation(__FILE__, __LINE__, __func__, "message", kLogError,
                          "Korvane::WrapperLib::ProcessDataManager::PushParamDataToProcessorFromUIThread Push failed "
                          "in mMessageInputQueue for param ",
                          d.mName);
    return false;
}

// ---------------------------------------------------------------------------
// Block set-up.

const ParamDescriptor* ProcessDataManager::FindDescriptor(uint32_t id, int32_t instrumentId) const
{
    // Finds a descriptor without logging or throwing on a bad id, so the audio thread can call it.
    // Null means an unknown instrument, a position outside its table or an entry without a name.
    const InstrumentParamDesc* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(instrumentId);
    if (set == nullptr)
        return nullptr;
    // Drops the internal bit and the slot part of the id, leaving the position in the instrument's
    // table. Position 5 of slot 2 is 2 * kSlotIdStride + 5, and the remainder is 5 again.
    const uint32_t position = (id & ~kInternalParamBit) % kSlotIdStride;
    const bool internal = IsInternalParamId(id);
    // Range checked here so that the lookup never logs on the audio thread.
    if (position >= (internal ? set->GetInternalParamCount() : set->GetVstParamCount()))
        return nullptr;
    const ParamDescriptor& d = internal ? set->GetInternalDescriptors()[position] : set->GetVstDescriptors()[position];
    return d.mName.empty() ? nullptr : &d;
}

// -1 when there is no manager or it has no such slot. SetUpParams compares it with a descriptor's
// processor id to decide whether a host change is meant for this slot.
int32_t ProcessDataManager::SlotProcessorId(uint32_t slot) const
{
    if (mManager == nullptr || slot >= mManager->GetSlotCount())
        return -1;
    return mManager->Current()[slot].mProcessorId;
}

// Prepares the record for one slot's block: resets the counts, takes the audio pointers, then the
// parameters. Callers that pass withParameters as false get audio alone, and waiting values stay
// queued.
bool ProcessDataManager::SetUpKorvaneProcessData(Vst::ProcessData& host, ProcessDataWithBuffers& record,
                                                 uint32_t slot, ProcessorHandler* handler, bool withParameters)
{
    if (!IsSetUp())
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kBlockBeforeSetUp);
        return false;
    }
    if (slot >= kSlotCount)
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kWrongBlockSlot);
        return false;
    }
    // The record is reused from block to block, so a count left from the last one would hand its
    // events and packets to the engine again.
    record.midiInput.count = 0;
    record.midiOutput.count = 0;
    record.parameterInput.count = 0;
    record.parameterOutput.count = 0;
    record.dataOutput.count = 0;
    record.dataInput.count = 0;
    // Slot 0 opens the block for the others. From 4294967295 the first add wraps to 0 and the
    // second gives 1. Serial 0 has to stay out of use because ServeSlot reads a reserved field of
    // 0 as a packet without a serial.
    if (slot == 0)
    {
        // A new block: the controller's writes from here on reach the engine
        // with it or a later one. Serial 0 is left out when it wraps.
        if (mBlockSerial.fetch_add(1, std::memory_order_acq_rel) + 1 == 0)
            mBlockSerial.fetch_add(1, std::memory_order_acq_rel);
    }
    // Has to come before the feedback test below, which uses the frame count and the auxOutput
    // channels set here.
    SetUpAudio(host, record, handler);
    if (slot == 0)
        FollowTransportForTakeover(host);
    // Feedback outputs no display reads are not handed to the engine, which
    // then spares itself their making where it can.
    if (record.auxOutput.channels != nullptr && FeedbackStreamsUnread(slot, record.audio.numFrames))
        record.auxOutput.channels = nullptr;
    const bool result = withParameters ? SetUpParams(host.inputParameterChanges, record, slot, handler) : true;
    record.ResetMidiOutputBuses();
    return result;
}

// Points the record at the host's channel buffers without copying samples. Channel counts are
// first limited to what the engine was set up for, then each bus is checked for its pointers; a
// bus that fails is handed over with a count of 0.
void ProcessDataManager::SetUpAudio(Vst::ProcessData& host, ProcessDataWithBuffers& record, ProcessorHandler* handler)
{
    const Processor::InfoData* info = handler != nullptr ? &handler->GetInfo() : nullptr;
    // Read before the record's counts are overwritten below: it tells from the incoming record
    // whether the engine has a side-chain but no main input. In that case the host's first input
    // bus is the side-chain.
    const bool sideChainOnly = record.auxInput.count > 0 && record.audio.numInputs == 0;
    record.audio.numFrames = static_cast<uint32_t>(std::max<int32>(host.numSamples, 0));
    uint32_t outputs = 0;
    // Example: a host bus of 6 channels and an engine with 2 outputs gives 2. A negative channel
    // count becomes 0, as the cast to unsigned would otherwise make it huge.
    if (host.numOutputs >= 1 && host.outputs != nullptr)
        outputs = static_cast<uint32_t>(std::max<int32>(host.outputs[0].numChannels, 0));
    else
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountAt(AudioThreadReport::kNoOutputBus, kHere);
    }
    // Never more channels than the engine was set up for.
    if (info != nullptr)
        outputs = std::min(outputs, static_cast<uint32_t>(std::max(info->mOutputNumber, 0)));
    uint32_t inputs = 0, sideChain = 0;
    if (host.numInputs >= 1 && host.inputs != nullptr)
    {
        if (sideChainOnly)
        {
            sideChain = static_cast<uint32_t>(std::max<int32>(host.inputs[0].numChannels, 0));
        }
        else if (info != nullptr && info->mVersion != 0)
        {
            inputs = static_cast<uint32_t>(std::max<int32>(host.inputs[0].numChannels, 0));
            inputs = std::min(inputs, static_cast<uint32_t>(std::max(info->mInputNumber, 0)));
            if (host.numInputs >= 2)
                sideChain = static_cast<uint32_t>(std::max<int32>(host.inputs[1].numChannels, 0));
        }
    }
    record.audio.numOutputs = outputs;
    record.audio.numInputs = inputs;
    record.auxInput.count = sideChain;
    // If the record has its own pointer array, the channel pointers are copied into it, so the
    // array the engine holds stays the same. Without one the host's array is used directly.
    auto take = [](float** into, float** from, uint32_t n) {
        if (into == nullptr)
            return from;
        for (uint32_t c = 0; c < n; ++c)
            into[c] = from[c];
        return into;
    };
    // Outputs: a mono or stereo bus 0.
    Vst::AudioBusBuffers* out = host.numOutputs >= 1 && host.outputs != nullptr ? &host.outputs[0] : nullptr;
    if (out != nullptr && (out->numChannels < 1 || out->numChannels > 2))
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kChannelsNotSupported, out->numChannels, kHere);
    }
    // More than two channels left after the limit, or no 32-bit buffers, means no output at all
    // for this block, not the first two channels.
    if (out == nullptr || outputs < 1 || outputs > 2 || out->channelBuffers32 == nullptr)
        record.audio.numOutputs = 0;
    else
        record.audio.outputs = take(record.audio.outputs, out->channelBuffers32, outputs);
    // Inputs: a mono or stereo bus 0 whose first channel exists.
    Vst::AudioBusBuffers* in = host.numInputs >= 1 && host.inputs != nullptr ? &host.inputs[0] : nullptr;
    if (in != nullptr && !sideChainOnly && info != nullptr && info->mVersion != 0 && in->numChannels > 2)
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kChannelsNotSupported, in->numChannels, kHere);
    }
    // The first channel's pointer is looked at as well, so a bus that the host lists but gives no
    // buffer counts as absent. The pointer is cleared along with the count.
    if (inputs == 0 || inputs > 2 || in == nullptr || in->channelBuffers32 == nullptr ||
        in->channelBuffers32[0] == nullptr)
    {
        record.audio.numInputs = 0;
        record.audio.inputs = nullptr;
    }
    else
    {
        record.audio.inputs = take(record.audio.inputs, in->channelBuffers32, inputs);
    }
    // Side-chain: input bus 0 for an engine with side-chain only, else bus 1.
    Vst::AudioBusBuffers* side = nullptr;
    if (host.inputs != nullptr)
        side = sideChainOnly ? (host.numInputs >= 1 ? &host.inputs[0] : nullptr)
                             : (host.numInputs >= 2 ? &host.inputs[1] : nullptr);
    if (sideChain > 2)
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kAuxChannelsNotSupported, sideChain, kHere);
    }
    // The side-chain is copied into the record's own array, so that array has to exist. An
    // unusable bus sets the count to 0 but keeps the array, ready for a later block, when the bus
    // has channels.
    if (sideChain == 0 || sideChain > 2 || side == nullptr || side->numChannels < static_cast<int32>(sideChain) ||
        side->channelBuffers32 == nullptr || side->channelBuffers32[0] == nullptr || record.auxInput.channels == nullptr)
    {
        record.auxInput.count = 0;
        if (sideChain == 0 || record.auxInput.channels == nullptr)
            record.auxInput.channels = nullptr;
    }
    else
    {
        take(record.auxInput.channels, side->channelBuffers32, sideChain);
    }
    if (handler != nullptr)
    {
        // The feedback buffers belong to the handler; the record borrows its list of pointers for
        // this block. An empty list is passed as null, since the data pointer of an empty
        // container is not to be read.
        const auto& feedback = handler->GetFeedbackBuffers();
        record.auxOutput.count = static_cast<uint32_t>(feedback.size());
        record.auxOutput.channels = feedback.empty() ? nullptr : const_cast<float**>(feedback.data());
    }
    else
    {
        record.auxOutput.count = 0;
        record.auxOutput.channels = nullptr;
    }
}

// Adds the packet for the main processor and, for a parameter that the pre-processor has too, a
// second one with the same offset and value. It can thus use two places, which is why the callers'
// loops ask for room of 2.
bool ProcessDataManager::AppendPacket(ProcessDataWithBuffers& record, const ParamDescriptor& d, int32_t offset,
                                      float value, uint32_t id, int32_t instrument)
{
    const int64_t who = AudioThreadReport::Pack(instrument, static_cast<int32_t>(id));
    if (record.parameterInput.count >= ProcessDataWithBuffers::kMaxInputParameters)
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kParamPacketsOverflow, who, kHere);
        return false;
    }
    record.parameterInput.packets[record.parameterInput.count++] = ParameterPacket{d.mProcessorParamIndex, offset, value};
    if (d.mPreProcessorParamIndex)
    {
        // The first packet stays in the record when the second finds no room; false then means
        // that the value reached the main processor alone.
        if (record.parameterInput.count >= ProcessDataWithBuffers::kMaxInputParameters)
        {
            static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
            AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kParamPacketsOverflow, who, kHere);
            return false;
        }
        record.parameterInput.packets[record.parameterInput.count++] =
            ParameterPacket{*d.mPreProcessorParamIndex, offset, value};
    }
    return true;
}

// Collects the block's parameters in a fixed order: data blocks, the controller's values, packets
// from other slots, the host's changes. Packets are appended in that order, so for one parameter
// at offset 0 the host's change stands after the controller's value.
bool ProcessDataManager::SetUpParams(Vst::IParameterChanges* changes, ProcessDataWithBuffers& record, uint32_t slot,
                                     ProcessorHandler* handler)
{
    if (slot >= kSlotCount)
        return false;
    SlotQueues& q = GetQueues(slot);
    auto room = [&record] {
        return ProcessDataWithBuffers::kMaxInputParameters - std::min(record.parameterInput.count,
                                                                     ProcessDataWithBuffers::kMaxInputParameters);
    };

    // 1. Data blocks: they belong to the record until the tear-down.
    DataPacket data{};
    // The room is tested before the pop, so what does not fit stays queued for the next block
    // instead of being popped and lost.
    while (record.dataInput.count < ProcessDataWithBuffers::kMaxDataPackets && q.mMessageInputQueue.Pop(data))
        record.dataInput.packets[record.dataInput.count++] = data;

    // 2. Values pushed by the controller.
    ParamInputEntry entry;
    while (room() >= 2 && q.mParamInputQueue.Pop(entry))
    {
        // Left over from before a change of instrument: the same id may name a different parameter
        // now.
        if (entry.instrumentId != mSlotInstrument[slot])
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kWrongInstrumentValue);
            continue;
        }
        const uint32_t idSlot = SlotOfParamId(entry.id);
        // The slot comes from the id, not from the queue: the descriptor is taken from the
        // instrument of the slot that the id names.
        const ParamDescriptor* d =
            idSlot < kSlotCount ? FindDescriptor(entry.id, mSlotInstrument[idSlot]) : nullptr;
        Processor::ParameterPacket packet{};
        if (d == nullptr || handler == nullptr || !handler->CreateParameterPacket(*d, entry.value, packet))
            continue;
        AppendPacket(record, *d, 0, packet.value, entry.id, mSlotInstrument[idSlot]);
    }

    // 3. Packets other slots addressed to this one.
    CrossSlotEntry cross;
    while (room() >= 2 && q.mCrossSlotParamQueue.Pop(cross))
    {
        // The descriptor set is that of the engine being filled. With a null handler the
        // descriptor is null too, and the entry is popped and dropped.
        const ParamDescriptor* d = handler != nullptr ? FindDescriptor(cross.id, handler->GetProductId()) : nullptr;
        Processor::ParameterPacket packet{};
        if (d == nullptr || !handler->CreateParameterPacket(*d, cross.value, packet))
            continue;
        AppendPacket(record, *d, cross.sampleOffset, packet.value, cross.id, handler->GetProductId());
    }

    // 4. The host's changes: automation and MIDI controllers. A controller
    // message arrives as its helper parameter (one per channel and
    // controller) and drives the parameter that the controller's MIDI
    // assignments give the pair; an unassigned controller goes nowhere, and
    // while MIDI learn is on controllers only learn (the controller does not
    // apply them either).
    if (changes == nullptr)
        return true;
    bool result = true;
    const InstrumentParamDesc* mainSet = InstrumentParamDescArray::Get().FindInstrumentParamDesc(mSlotInstrument[0]);
    // The raw index: the checked getter logs, which the audio thread must not.
    const int32_t firstHelper = mainSet != nullptr ? mainSet->GetFirstMIDIHelperRaw() : kFirstMIDIHelperUninitialised;
    const MidiAssignmentTable* assignments = mMidiAssignments.load(std::memory_order_acquire);
    const bool learning = assignments != nullptr && assignments->IsLearning();
    const bool shiftHeld = mShiftHeld.load(std::memory_order_relaxed);
    // The mappings of this block: the newest the manager published. A change
    // of mappings since asks the manager for a fresh publication.
    ParamMappingMgr* mappingMgr = mMappingMgr.load(std::memory_order_acquire);
    if (slot == 0)
    {
        // Cleared first, so that without a manager no mappings of an earlier block are used. Slots
        // set up later in the block read this pointer through UpdateSlotParamValue.
        mAudioMappings = nullptr;
        if (mappingMgr != nullptr)
        {
            // The exchange takes the change flag and clears it in one step, so a change made
            // meanwhile sets it again for the next block. The publication asked for need not be
            // ready at once: the block goes on with the newest one there is.
            if (mappingMgr->mMappingsChanged.exchange(false))
                mappingMgr->RequestEngineMappings();
            mAudioMappings = &mappingMgr->AcquireEngineMappings();
        }
    }
    const EngineMappings* mappings = slot == 0 ? mAudioMappings : nullptr;
    // A new configuration starts every control unhooked.
    if (assignments != nullptr && slot == 0 && assignments->TakeoverResetCount() != mTakeoverResetsSeen)
    {
        mTakeoverResetsSeen = assignments->TakeoverResetCount();
        mAudioTakeover.fill(JuceKorvaneLib::TakeoverState{});
    }
    // The last valid sample offset. A block of 512 frames gives 511; an empty block, as hosts send
    // to flush parameters, gives 0 and not -1.
    const int32_t lastFrame = std::max<int32_t>(static_cast<int32_t>(record.audio.numFrames) - 1, 0);
    const int32 queues = changes->getParameterCount();
    for (int32 i = 0; i < queues; ++i)
    {
        Vst::IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr || queue->getPointCount() <= 0)
            continue;
        const uint32_t hostId = queue->getParameterId();
        const bool helper = InstrumentParamDescArray::IsMidiCCHelperIndex(firstHelper, static_cast<int32_t>(hostId));
        MidiAssignmentTable::Entry assignment;
        uint32_t id = hostId;
        uint32_t controllerIndex = 0;
        if (helper)
        {
            // Helper parameters lie in a row, all controllers of channel 0 first, then channel 1
            // and so on. With k = 2 * perChannel + 7 the division gives channel 2 and the
            // remainder controller 7.
            const uint32_t k = hostId - static_cast<uint32_t>(firstHelper);
            const auto perChannel = static_cast<uint32_t>(MidiAssignmentTable::kNbControllersPerChannel);
            controllerIndex = k;
            // The RPN controllers feed the RPN state and then go on below like others, so one that
            // also has an assignment of its own drives that too.
            if (assignments != nullptr && !learning &&
                MidiRPN::IsRpnController(static_cast<int32_t>(k % perChannel)))
                FeedRpnController(queue, static_cast<int32_t>(k % perChannel), static_cast<int32_t>(k / perChannel),
                                  *assignments, record, slot, handler, lastFrame);
            if (assignments == nullptr || learning || shiftHeld ||
                !assignments->Find(static_cast<int32_t>(k % perChannel), static_cast<int32_t>(k / perChannel),
                                   assignment) ||
                assignment.paramId < 0)
                continue;
            id = static_cast<uint32_t>(assignment.paramId);
            // An offline render has no hand on the knobs to wait for: values
            // that hook or scale would hold back go through as they come.
            if (record.transport.offline == 1 && (assignment.takeoverMode == JuceKorvaneLib::kTakeoverHook ||
                                                  assignment.takeoverMode == JuceKorvaneLib::kTakeoverScale))
                assignment.takeoverMode = JuceKorvaneLib::kTakeoverNone;
        }
        const uint32_t idSlot = SlotOfParamId(id);
        const ParamDescriptor* f = idSlot < kSlotCount ? FindDescriptor(id, mSlotInstrument[idSlot]) : nullptr;
        if (f == nullptr)
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kUnknownHostParameter);
            result = false;
            continue;
        }
        // A parameter known to the engine is handled by the slot that runs its processor and
        // skipped by the others. One that is not transmitted and has no processor is handled by
        // slot 0 alone, so it is not applied once per slot.
        const bool transmitted = f->mProcessorBinding != ProcessorBinding::NotTransmitted;
        if (transmitted)
        {
            if (f->mProcessorId != SlotProcessorId(slot))
                continue;
            if (f->mProcessorParamIndex == -1)
            {
                static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
                AudioThreadReport::Instance().CountWithAt(
                    AudioThreadReport::kUnboundHostParameter,
                    AudioThreadReport::Pack(mSlotInstrument[idSlot], static_cast<int32_t>(id)), kHere);
                result = false;
                continue;
            }
        }
        else if (f->mProcessorId == -1 && slot != 0)
        {
            continue;
        }
        // All-notes-off and all-sounds-off act as triggers. For each point slot 0 sends 1 and
        // then, at the same offset, 0, whatever value the host gave, so the engine sees the value
        // rise and fall back.
        const bool pulse = slot == 0 && ((mAllNotesOffId && *mAllNotesOffId == id) ||
                                         (mAllSoundsOffId && *mAllSoundsOffId == id));
        // A MIDI channel variant that reaches the engine is sent and stored by slot 0 and passed
        // over by other slots.
        const bool skipSend = f->mIsMidiChannelVariant && transmitted && slot != 0;
        bool mapped = mappings != nullptr && !mappings->Empty() && f->HasMappingFlag(Mappable) &&
                      (f->HasMappingFlag(MapAssignable) || helper);
        const int32 points = queue->getPointCount();
        // A host that sets a macro's present value again (Ardour sets every
        // value it saved beside the state once it reopened a project) moves
        // none of its targets: they hold the values the state gave them, as
        // the controller, which takes no change from an equal value, has
        // them. Only a value that moves the macro moves its targets.
        if (mapped && !helper)
        {
            // Walks the points until one differs from the value before it. With a stored 0.5, the
            // points 0.5, 0.5 move nothing, while 0.5, 0.7 do, and then the targets are sent for
            // each of the points.
            float present = GetSlotParamValue(id);
            bool moves = false;
            for (int32 k = 0; k < points && !moves; ++k)
            {
                int32 at = 0;
                Vst::ParamValue value = 0.0;
                if (queue->getPoint(k, at, value) != kResultOk || !std::isfinite(value))
                    continue;
                const float v = static_cast<float>(std::clamp(value, 0.0, 1.0));
                moves = v != present;
                present = v;
            }
            mapped = moves;
        }
        // These three live across the points of one queue: SendMappedPackets fills them at the
        // first point and relies on them at the later ones.
        uint32_t mappedBase = 0;
        uint32_t reservedTargets = 0;
        bool mappedOff = false;
        for (int32 k = 0; k < points; ++k)
        {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (queue->getPoint(k, offset, value) != kResultOk || !std::isfinite(value))
            {
                AudioThreadReport::Instance().Count(AudioThreadReport::kEventReadFailed);
                continue;
            }
            // Host offsets outside the block are brought into it.
            offset = std::clamp<int32>(offset, 0, lastFrame);
            float v = static_cast<float>(std::clamp(value, 0.0, 1.0));
            // False means that the control has not caught up with the parameter yet, so the point
            // is ignored and neither engine nor table changes. On success `v` holds the
            // parameter's new value instead of the controller's position.
            if (helper && !TakeOverControllerValue(assignment, controllerIndex, v, GetSlotParamValue(id), v))
                continue;
            if (pulse)
            {
                AddParameterPacketOnAudioEngineQueue(record, id, 1.0f, offset, 0, handler);
                v = 0.0f;
            }
            if (!skipSend)
            {
                AddParameterPacketOnAudioEngineQueue(record, id, v, offset, slot, handler);
                // The table has to follow each point at once: the next controller point and the
                // mappings work from the value stored here.
                UpdateSlotParamValue(id, v);
            }
            if (mapped && !mappedOff)
                SendMappedPackets(record, slot, handler, id, v, offset, k, points, mappedBase, reservedTargets,
                                  mappedOff);
        }
        // Unwritten places must not reach the engine, as their id is only a mark.
        if (reservedTargets != 0)
            DropUnwrittenPackets(record, mappedBase);
    }
    return result;
}

namespace {
// The id of a reserved packet that no target wrote.
constexpr int32_t kUnwrittenPacket = std::numeric_limits<int32_t>::min();
} // namespace

// Sends the targets that a macro moves, for one point of the host's queue. At the first point it
// reserves places for targets times points; each call then writes its own point into them, which
// keeps a target's points next to each other and in time order.
void ProcessDataManager::SendMappedPackets(ProcessDataWithBuffers& record, uint32_t slot, ProcessorHandler* handler,
                                           uint32_t id, float value, int32_t offset, int32_t point, int32_t points,
                                           uint32_t& mappedBase, uint32_t& reservedTargets, bool& mappedOff)
{
    if (handler == nullptr || mAudioMappings == nullptr)
        return;
    mMappingTargets.clear();
    mMappingValues.clear();
    // Collecting starts from the mappings' base values, and clearing the lists beforehand keeps
    // the targets of the previous point out of this one.
    ParamMappingMgr::CopyBaseValues(*mAudioMappings, mMappingValues);
    ParamMappingMgr::CollectEngineValues(static_cast<int32_t>(id), ParamValue(value), SlotValueReader(),
                                         mMappingTargets, mMappingValues, *mAudioMappings);
    // Only this slot's targets that reach the engine, themselves or through
    // the parameter they are linked to.
    const auto unsent = [this, slot](const std::pair<int32_t, float>& t) {
        const auto target = static_cast<uint32_t>(t.first);
        if (t.first == -1 || SlotOfParamId(target) != slot)
            return true;
        const ParamDescriptor* d = FindDescriptor(target, mSlotInstrument[slot]);
        if (d == nullptr)
            return true;
        return d->mProcessorBinding == ProcessorBinding::NotTransmitted ? d->mLinkedParamId < 0
                                                                         : d->mProcessorParamIndex < 0;
    };
    mMappingTargets.erase(std::remove_if(mMappingTargets.begin(), mMappingTargets.end(), unsent),
                          mMappingTargets.end());
    if (point == 0)
    {
        if (mMappingTargets.empty())
            return;
        // All points are paid for at once: 4 targets over 10 points need 40 places. If they are
        // not there, mappedOff stops the later points too, so targets do not move for a part of
        // the block and then stop.
        const size_t needed = mMappingTargets.size() * static_cast<size_t>(points);
        const uint32_t count = std::min(record.parameterInput.count, ProcessDataWithBuffers::kMaxInputParameters);
        if (ProcessDataWithBuffers::kMaxInputParameters - count < needed)
        {
            AudioThreadReport::Instance().CountMappedPacketsOverflow(id, mSlotInstrument[slot]);
            mappedOff = true;
            return;
        }
        mappedBase = count;
        reservedTargets = static_cast<uint32_t>(mMappingTargets.size());
        // A target may turn out to have nothing to send at some point. The mark lets
        // DropUnwrittenPackets find such places afterwards.
        for (size_t i = 0; i < needed; ++i)
            record.parameterInput.packets[count + i] = ParameterPacket{kUnwrittenPacket, 0, 0.0f};
        record.parameterInput.count = count + static_cast<uint32_t>(needed);
    }
    // The places were counted at the first point; if a later point yields more targets, the
    // surplus has no place and is left out.
    const size_t targets = std::min<size_t>(mMappingTargets.size(), reservedTargets);
    for (size_t i = 0; i < targets; ++i)
    {
        auto target = static_cast<uint32_t>(mMappingTargets[i].first);
        float x = mMappingTargets[i].second;
        const ParamDescriptor* d = FindDescriptor(target, mSlotInstrument[slot]);
        if (d != nullptr && d->mProcessorBinding == ProcessorBinding::NotTransmitted && d->mLinkedParamId >= 0)
        {
            // A linked parameter drives another one with the inverse value, so 0.3 goes out as
            // 0.7. The link holds a position without a slot, so the id is rebuilt for this slot,
            // with the internal bit carried over.
            target = MakeSlotParamId(slot, static_cast<uint32_t>(d->mLinkedParamId) & ~kInternalParamBit) |
                     (static_cast<uint32_t>(d->mLinkedParamId) & kInternalParamBit);
            x = 1.0f - x;
            d = FindDescriptor(target, mSlotInstrument[slot]);
        }
        WriteSlotParamValue(target, x);
        Processor::ParameterPacket packet{};
        if (d == nullptr || d->mProcessorBinding == ProcessorBinding::NotTransmitted || d->mProcessorParamIndex < 0 ||
            !handler->CreateParameterPacket(*d, x, packet))
            continue;
        // Places are grouped by target. With base 10, two targets and three points, target 0 has
        // places 10 to 12 and target 1 has 13 to 15; point 2 of target 1 lands at 10 + 1 * 3 + 2 =
        // 15.
        record.parameterInput.packets[mappedBase + i * static_cast<size_t>(points) + static_cast<size_t>(point)] =
            ParameterPacket{d->mProcessorParamIndex, offset, packet.value};
    }
}

// Closes the gaps in place and keeps the order. From the ids 4, mark, 9, mark the list becomes 4,
// 9. Packets appended behind the reserved places during the later points are moved up with them;
// those before `from` are untouched.
void ProcessDataManager::DropUnwrittenPackets(ProcessDataWithBuffers& record, uint32_t from)
{
    ParameterPacket* packets = record.parameterInput.packets;
    uint32_t kept = from;
    for (uint32_t i = from; i < record.parameterInput.count; ++i)
        if (packets[i].id != kUnwrittenPacket)
            packets[kept++] = packets[i];
    record.parameterInput.count = kept;
}

// Gives the mapping code a plain function pointer with a context, so it can read the slot values
// without knowing this class and without an allocation. The reader points back here and must not
// outlive this object.
EngineValueReader ProcessDataManager::SlotValueReader() const
{
    EngineValueReader reader;
    reader.mContext = this;
    reader.mRead = [](const void* context, int32_t id) {
        return static_cast<const ProcessDataManager*>(context)->GetSlotParamValue(static_cast<uint32_t>(id));
    };
    return reader;
}

void ProcessDataManager::FollowTransportForTakeover(const Vst::ProcessData& host) noexcept
{
    // Each start of playback (or of an offline render) begins with no
    // control hooked.
    const bool playing =
        host.processContext != nullptr && (host.processContext->state & Vst::ProcessContext::kPlaying) != 0;
    const bool offline = host.processMode == Vst::kOffline;
    // Reacts to the change, not the state: mTransportStarted remembers that the start was handled,
    // so later blocks of the same playback keep their hooked controls. It is cleared once neither
    // playing nor offline holds.
    if (!mTransportStarted && (playing || offline))
    {
        mAudioTakeover.fill(JuceKorvaneLib::TakeoverState{});
        mTransportStarted = true;
        mPlaybackStarted.store(true, std::memory_order_release);
    }
    else if (mTransportStarted && !playing && !offline)
    {
        mTransportStarted = false;
    }
}

// Turns a controller position into the parameter's value under the assignment's takeover mode.
// Relative kinds add a step to the current value and so cannot be refused; the others go through
// the state kept per controller and channel, and false means `out` was not written.
bool ProcessDataManager::TakeOverControllerValue(const MidiAssignmentTable::Entry& assignment,
                                                 uint32_t controllerIndex, float incoming, float current,
                                                 float& out) noexcept
{
    using JuceKorvaneLib::MidiConfigManager;
    const float lo = assignment.Minimum();
    const float hi = assignment.Maximum();
    if (assignment.relative)
    {
        out = ControllerValue(assignment, incoming, current);
        return true;
    }
    if (assignment.takeoverMode == JuceKorvaneLib::kTakeoverLegacyRelative)
    {
        // Steps of 1/127 around the centre value.
        JuceKorvaneLib::TakeoverState unused;
        float step = kRelativeCentre;
        MidiConfigManager::ApplyTakeover(unused, assignment.takeoverMode, incoming, step);
        // The step is scaled by the range: with a range from 0.2 to 0.6, a step of +0.1 adds 0.04.
        // The limits go through min and max because an inverted assignment has its minimum above
        // its maximum, which std::clamp does not accept.
        out = std::clamp(current + (step - kRelativeCentre) * (hi - lo), std::min(lo, hi), std::max(lo, hi));
        return true;
    }
    // Absolute modes start from the parameter's current value and compare it with the position
    // mapped into the range: from 0.2 to 0.6, a controller at 0.5 asks for 0.4.
    float taken = current;
    if (controllerIndex >= mAudioTakeover.size() ||
        !MidiConfigManager::ApplyTakeover(mAudioTakeover[controllerIndex], assignment.takeoverMode,
                                          lo + (hi - lo) * incoming, taken))
        return false;
    out = taken;
    return true;
}

void ProcessDataManager::FeedRpnController(Vst::IParamValueQueue* queue, int32_t controller, int32_t channel,
                                           const MidiAssignmentTable& assignments, ProcessDataWithBuffers& record,
                                           uint32_t slot, ProcessorHandler* handler, int32_t lastFrame)
{
    if (slot >= kSlotCount)
        return;
    // One state per slot: each slot's set-up reads the host's queues for itself, so a shared state
    // would be fed the same controller values several times.
    MidiRPN& rpn = mAudioRpn[slot];
    const int32 points = queue->getPointCount();
    for (int32 k = 0; k < points; ++k)
    {
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        if (queue->getPoint(k, offset, value) != kResultOk || !std::isfinite(value))
            continue;
        RpnMessage message;
        // An RPN or NRPN message is spread over several controllers. Points that do not complete
        // one just change the state, and nothing is sent for them.
        if (rpn.Feed(channel, controller, std::clamp(value, 0.0, 1.0), message) != MidiRPN::Step::Complete)
            continue;
        MidiRpnSnapshot::Entry entry;
        if (!assignments.FindRpn(message.mNrpn, static_cast<int32_t>(message.mParameterNumber), message.mChannel,
                                 entry) ||
            entry.paramId < 0)
            continue;
        const auto id = static_cast<uint32_t>(entry.paramId);
        const uint32_t idSlot = SlotOfParamId(id);
        const ParamDescriptor* f = idSlot < kSlotCount ? FindDescriptor(id, mSlotInstrument[idSlot]) : nullptr;
        if (f == nullptr)
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kUnknownHostParameter);
            continue;
        }
        const bool transmitted = f->mProcessorBinding != ProcessorBinding::NotTransmitted;
        // The same choice of slot as for plain host changes: the slot whose processor owns the
        // parameter sends it, or slot 0 when no processor does.
        if (transmitted ? (f->mProcessorId != SlotProcessorId(slot) || f->mProcessorParamIndex == -1)
                        : (f->mProcessorId == -1 && slot != 0))
            continue;
        // The data is a 14-bit number with 16383 as its highest value. 8192 gives about 0.5, and
        // in a range from 0.2 to 0.6 that is about 0.4.
        const float data = std::min(static_cast<float>(message.mData) / 16383.0f, 1.0f);
        const float v = entry.minimum + (entry.maximum - entry.minimum) * data;
        AddParameterPacketOnAudioEngineQueue(record, id, v, std::clamp<int32>(offset, 0, lastFrame), slot, handler);
        UpdateSlotParamValue(id, v);
    }
}

// The value without takeover. Absolute: the position mapped into the range, which also works for
// an inverted one, as 0.25 between 1 and 0 gives 0.75. Relative: the current value plus the scaled
// step, held inside the range.
float ProcessDataManager::ControllerValue(const MidiAssignmentTable::Entry& assignment, float incoming,
                                         float current)
{
    const float lo = assignment.Minimum();
    const float hi = assignment.Maximum();
    // A relative controller sends steps around its centre value.
    if (assignment.relative)
        return std::clamp(current + (incoming - kRelativeCentre) * (hi - lo), std::min(lo, hi), std::max(lo, hi));
    return lo + (hi - lo) * incoming;
}

// Brings a value to the engine that owns the parameter: it follows links, appends to the record
// when the parameter belongs to the current slot, and otherwise hands it to the other slot's
// queue. False means that it did not reach an engine.
bool ProcessDataManager::AddParameterPacketOnAudioEngineQueue(ProcessDataWithBuffers& record, uint32_t id,
                                                              float value, int32_t sampleOffset, uint32_t currentSlot,
                                                              ProcessorHandler* handler)
{
    // A chain of links is followed at most this far (a description with a
    // cycle of linked parameters must not hang the audio thread).
    for (int hop = 0; hop < 8; ++hop)
    {
        if (mManager == nullptr)
            return false;
        const uint32_t s = SlotOfParamId(id);
        if (s >= kSlotCount)
            return false;
        // For the current slot the handler's own product counts, so the descriptor fits the engine
        // that is being filled even when the slot's recorded instrument is a different one.
        const int32_t instrument =
            s == currentSlot && handler != nullptr ? handler->GetProductId() : mSlotInstrument[s];
        const ParamDescriptor* f = FindDescriptor(id, instrument);
        if (f == nullptr)
            return false;
        if (f->mProcessorBinding == ProcessorBinding::NotTransmitted)
        {
            if (f->mLinkedParamId >= 0)
            {
                id = MakeSlotParamId(s, static_cast<uint32_t>(f->mLinkedParamId) & ~kInternalParamBit) |
                     (static_cast<uint32_t>(f->mLinkedParamId) & kInternalParamBit);
                // Each link inverts the value, so two links in a row give the first value back.
                // The loop then starts again with the linked id, whose descriptor may be a link
                // too.
                value = 1.0f - value;
                continue;
            }
            if ((f->mVstFlags & VstFlags::kIsProgramChange) == 0)
                return false;
            // A program change is also put on the output queue, from where the timer delivers it
            // to the controller. Its reserved field is 0, so it is not compared with the
            // controller's writes.
            AddParameterPacketOnOutputQueue(OutputPacket{static_cast<int32_t>(id), 0, value}, currentSlot);
        }
        if (s != currentSlot)
        {
            // The sample offset travels along. The other slot converts the value with its own
            // handler when its SetUpParams takes the entry, in this block or in the next one,
            // depending on which slot is set up first.
            GetQueues(s).mCrossSlotParamQueue.Push(CrossSlotEntry{id, value, sampleOffset});
            return true;
        }
        Processor::ParameterPacket packet{};
        if (handler == nullptr || !handler->CreateParameterPacket(*f, value, packet))
        {
            AudioThreadReport::Instance().CountWith(
                AudioThreadReport::kPacketRefused,
                AudioThreadReport::Pack(instrument, static_cast<int32_t>(id)));
            return false;
        }
        AppendPacket(record, *f, sampleOffset, packet.value, id, instrument);
        return true;
    }
    return false;
}

// The entries of the table of values per slot are reached through atomic
// references from the audio and the message thread: never through a lock.
static_assert(std::atomic_ref<float>::is_always_lock_free && std::atomic_ref<uint32_t>::is_always_lock_free);

// Stores a value and carries it on to the stored copies that depend on it. Nothing is sent to an
// engine here; just the table changes, so that later reads and mappings in the block see it.
// Without mappings the first write is all that happens.
void ProcessDataManager::UpdateSlotParamValue(uint32_t id, float value)
{
    // A control that follows the current slot hands its value on to the
    // parameter it drives, at most this far (a cycle of mirrors must not hang
    // the audio thread).
    for (int hop = 0; hop < 8; ++hop)
    {
        WriteSlotParamValue(id, value);
        const EngineMappings* mappings = mAudioMappings;
        ParamMappingMgr* mgr = mMappingMgr.load(std::memory_order_acquire);
        if (mgr == nullptr || mappings == nullptr)
            return;
        const uint32_t slot = SlotOfParamId(id);
        if (slot >= kServedSlots)
            return;
        const ParamDescriptor* d = FindDescriptor(id, mSlotInstrument[slot]);
        if (d == nullptr || !d->HasMappingFlag(Mappable))
            return;
        int32_t mapped = -1;
        // A control without a fixed slot: the loop goes round with the parameter it drives now,
        // and the same value is written there.
        if (d->mMappedSlot == -1 && d->mNbMapping == 1)
        {
            if (!ParamMappingMgr::GetMappedParam(*mappings, static_cast<int32_t>(id), mapped))
                return;
            id = static_cast<uint32_t>(mapped);
            continue;
        }
        const EngineValueReader reader = SlotValueReader();
        if (d->mNbMapping == 1)
        {
            // A control bound to one slot: its target's copy holds the
            // control's value plus what the target's macros add.
            if (!ParamMappingMgr::GetMappedParam(*mappings, static_cast<int32_t>(id), mapped) ||
                (static_cast<uint32_t>(mapped) & ~kInternalParamBit) >= kServedSlots * kSlotIdStride)
                return;
            const EngineMappings::Target* entry = mappings->FindTarget(mapped);
            const float offset = entry != nullptr ? ParamMappingMgr::GetMappingOffset(*mappings, *entry, reader) : 0.0f;
            // Example: the control at 0.5 and macros that add 0.2 give 0.7; with 0.9 the sum of
            // 1.1 is held at 1.
            WriteSlotParamValue(static_cast<uint32_t>(mapped), std::clamp(value + offset, 0.0f, 1.0f));
            return;
        }
        // A macro of the multi instrument moves the macros of its parts.
        if (slot == 0 && mSlotInstrument[0] == kMultiInstrumentId && d->mNbMapping > 4)
        {
            // Collects with the same scratch lists as SendMappedPackets, so what they held before
            // is gone after this call.
            mMappingTargets.clear();
            mMappingValues.clear();
            ParamMappingMgr::CopyBaseValues(*mappings, mMappingValues);
            ParamMappingMgr::CollectEngineValues(static_cast<int32_t>(id), ParamValue(value), reader,
                                                 mMappingTargets, mMappingValues, *mappings);
            for (const auto& [target, x] : mMappingTargets)
            {
                const auto t = static_cast<uint32_t>(target);
                const uint32_t targetSlot = SlotOfParamId(t);
                // Just macros in slots other than 0 are updated: -1 is an empty target, and a
                // value in slot 0 belongs to the multi instrument itself.
                if (target == -1 || targetSlot == 0 || targetSlot >= kServedSlots)
                    continue;
                const ParamDescriptor* td = FindDescriptor(t, mSlotInstrument[targetSlot]);
                if (td != nullptr && td->HasMappingFlag(Mappable) && td->mNbMapping > 1)
                    WriteSlotParamValue(t, x);
            }
        }
        return;
    }
}

// Writes one entry through an atomic reference. Ids of slots without a table, or beyond its end,
// are ignored, so a stale id after a change of instrument writes nothing. Relaxed order is enough
// as each entry stands alone.
void ProcessDataManager::WriteSlotParamValue(uint32_t id, float value)
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kServedSlots)
        return;
    SlotValues& values = mSlotParamValues[slot];
    const uint32_t position = (id & ~kInternalParamBit) % kSlotIdStride;
    if (IsInternalParamId(id))
    {
        if (position < values.internal.size())
            std::atomic_ref<uint32_t>(values.internal[position])
                .store(std::bit_cast<uint32_t>(value), std::memory_order_relaxed);
    }
    else if (position < values.vst.size())
    {
        std::atomic_ref<float>(values.vst[position]).store(value, std::memory_order_relaxed);
    }
}

// The reading side of WriteSlotParamValue. An unknown slot or position reads as 0, which a caller
// cannot tell from a stored 0.
float ProcessDataManager::GetSlotParamValue(uint32_t id) const
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= kServedSlots)
        return 0.0f;
    // The entries are written through atomic references; read them alike.
    auto& values = const_cast<SlotValues&>(mSlotParamValues[slot]);
    const uint32_t position = (id & ~kInternalParamBit) % kSlotIdStride;
    if (IsInternalParamId(id))
    {
        if (position < values.internal.size())
            return std::bit_cast<float>(
                std::atomic_ref<uint32_t>(values.internal[position]).load(std::memory_order_relaxed));
    }
    else if (position < values.vst.size())
    {
        return std::atomic_ref<float>(values.vst[position]).load(std::memory_order_relaxed);
    }
    // Reached when the position is outside the slot's table.
    return 0.0f;
}

// ---------------------------------------------------------------------------
// MIDI input.

void ProcessDataManager::SetUpMidi(Vst::ProcessData& host, ProcessDataWithBuffers& record, uint32_t slot,
                                   ProcessorHandler* handler, int32_t& gate)
{
    // The sources come in a fixed order: packets parked by earlier blocks, then what OnSetUpMidi
    // adds, then the on-screen keyboard, then the host. Older notes thus come first. Once the gate
    // is 2, the two queue loops stop and leave the rest where it is.
    if (slot >= kSlotCount)
        return;
    SlotQueues& q = GetQueues(slot);
    KorvaneMIDIPacket p{};
    // Bounded by the queue's size: packets put back during the drain wait
    // for the next block.
    size_t pending = q.mPendingMidiQueue.Count();
    while (gate != 2 && pending-- > 0 && q.mPendingMidiQueue.Pop(p))
        DispatchMidiPacket(slot, handler, record, p, gate, true);
    OnSetUpMidi(slot, handler, host, record, gate);
    while (gate != 2 && q.mUIMidiInputQueue.Pop(p))
        DispatchMidiPacket(slot, handler, record, p, gate, true);

    Vst::IEventList* events = host.inputEvents;
    if (events == nullptr)
        return;
    const int32 n = events->getEventCount();
    // Room is counted after the queues were drained, since they share the record with the host.
    // With 200 places left and 230 events, the first 200 are read and 30 are counted as overflow.
    const uint32_t held = std::min(record.midiInput.count, ProcessDataWithBuffers::kMaxMidiEvents);
    const int32 room = static_cast<int32>(ProcessDataWithBuffers::kMaxMidiEvents - held);
    int32 take = n;
    if (n > room)
    {
        AudioThreadReport::Instance().Count(AudioThreadReport::kMidiInputOverflow, static_cast<uint64_t>(n - room));
        take = room;
    }
    const float channelValue = mMidiChannelValue.load(std::memory_order_relaxed);
    // The channel setting has 17 steps: 0 takes all channels, 1 to 16 choose one. A value of 0.25
    // gives 4 and lets through packets with channel nibble 3; 1.0 gives 16 and channel nibble 15.
    const int32_t selected = channelValue >= 0.0f ? static_cast<int32_t>(channelValue * 16.0f) : 0;
    for (int32 i = 0; i < take; ++i)
    {
        Vst::Event e{};
        if (events->getEvent(i, e) != kResultOk)
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kEventReadFailed);
            continue;
        }
        KorvaneMIDIPacket packet{};
        if (!SteinbergToKorvaneMIDIPacket(e, packet))
            continue;
        AudioThreadReport::Instance().CountWith(AudioThreadReport::kNoteChannel,
                                                AudioThreadReport::Pack(packet.status & 0x0F, selected));
        if (selected == 0 || selected - 1 == (packet.status & 0x0F))
            DispatchMidiPacket(slot, handler, record, packet, gate, true);
    }
}

// Decides what becomes of one packet: into the record, parked for a later block, or dropped. Gate
// 1 holds back note-ons, gate 2 parks what comes from the queues or the host, gate 4 lets just
// note-offs through. Returns true for a note-on, even one that was parked.
bool ProcessDataManager::DispatchMidiPacket(uint32_t slot, ProcessorHandler* handler, ProcessDataWithBuffers& record,
                                            const KorvaneMIDIPacket& packet, int32_t& gate, bool fromQueueOrHost)
{
    if (slot >= kSlotCount)
        return false;
    SlotQueues& q = GetQueues(slot);
    if (fromQueueOrHost && gate == 2)
    {
        KorvaneMIDIPacket copy = packet;
        // The packet will be played in a later block, where its old position has no meaning, so it
        // starts at that block's first frame.
        copy.sampleOffset = 0;
        q.mPendingMidiQueue.Push(copy);
        return false;
    }
    const bool noteOn = IsNoteOn(packet);
    const bool noteOff = IsNoteOff(packet);
    bool rejected = false;
    // Held notes are tracked before the packet may be dropped. The set guards the count: a
    // repeated note-on, or a parked one that comes by a second time, does not add to it, and a
    // note-off without its note-on does not make it negative.
    HeldNotes& held = mHeldNotes[slot];
    const size_t note = packet.data1 & 0x7F;
    if (noteOn)
    {
        if (!held.notes.test(note))
            ++held.count;
        held.notes.set(note);
    }
    else if (noteOff)
    {
        if (held.notes.test(note))
            --held.count;
        held.notes.reset(note);
    }
    else
    {
        const uint8_t bytes[4] = {packet.status, packet.data1, packet.data2, 0};
        rejected = !AcceptMidiPacket(slot, handler, record, bytes, packet.sampleOffset, false);
    }
    // An empty part takes no events, unless a preset transition may bring
    // it an instrument.
    if (slot >= 1 && mSlotInstrument[slot] == 0 && !(mManager != nullptr && mManager->GetTransitionKind() != 0))
        return false;
    // A note-off passes each of these tests, so notes already sounding can end while new ones are
    // held back.
    const bool dropped = rejected || (!noteOff && gate == 4) || (noteOn && (gate == 1 || gate == 4));
    if (!dropped && record.midiInput.count < ProcessDataWithBuffers::kMaxMidiEvents)
        record.midiInput.events[record.midiInput.count++] = packet;
    if (fromQueueOrHost && noteOn && gate == 1)
    {
        // The first note-on that meets gate 1 is parked and closes the gate. The packets after it
        // are then parked as well, which keeps them behind this note in the order they came.
        KorvaneMIDIPacket copy = packet;
        copy.sampleOffset = 0;
        q.mPendingMidiQueue.Push(copy);
        gate = 2;
    }
    return noteOn;
}

// Converts the host's notes and polyphonic pressure to MIDI bytes; false means that there is
// nothing for the engine. The record's offset and status may have been written even then. The
// reports are counters for the message thread, as logging has no place here.
bool ProcessDataManager::SteinbergToKorvaneMIDIPacket(const Vst::Event& e, KorvaneMIDIPacket& packet)
{
    packet.sampleOffset = std::max<int32>(e.sampleOffset, 0);
    auto channelOf = [](int16 channel) { return static_cast<uint8_t>(channel & 0x0F); };
    switch (e.type)
    {
    case Vst::Event::kNoteOnEvent:
        // The pitch is checked because it becomes a data byte, where values above 127 do not
        // exist. The channel is cut to its low four bits instead, so 17 becomes 1.
        if (e.noteOn.pitch < 0 || e.noteOn.pitch > 127)
            return false;
        packet.status = static_cast<uint8_t>(0x90 + channelOf(e.noteOn.channel));
        packet.data1 = static_cast<uint8_t>(e.noteOn.pitch);
        packet.data2 = ToMidiByte(e.noteOn.velocity);
        packet.length = 3;
        AudioThreadReport::Instance().CountWith(AudioThreadReport::kMidiNoteOn, MidiDetail(packet));
        return true;
    case Vst::Event::kNoteOffEvent:
        if (e.noteOff.pitch < 0 || e.noteOff.pitch > 127)
            return false;
        packet.status = static_cast<uint8_t>(0x80 + channelOf(e.noteOff.channel));
        packet.data1 = static_cast<uint8_t>(e.noteOff.pitch);
        packet.data2 = ToMidiByte(e.noteOff.velocity);
        packet.length = 3;
        AudioThreadReport::Instance().CountWith(AudioThreadReport::kMidiNoteOff, MidiDetail(packet));
        return true;
    case Vst::Event::kPolyPressureEvent:
        if (e.polyPressure.pitch < 0 || e.polyPressure.pitch > 127)
            return false;
        packet.status = static_cast<uint8_t>(0xA0 + channelOf(e.polyPressure.channel));
        packet.data1 = static_cast<uint8_t>(e.polyPressure.pitch);
        packet.data2 = ToMidiByte(e.polyPressure.pressure);
        packet.length = 3;
        AudioThreadReport::Instance().CountWith(AudioThreadReport::kMidiPolyPressure, MidiDetail(packet));
        return true;
    case Vst::Event::kDataEvent:
    {
        // An event without bytes counts as first byte 0, which matches no MIDI kind and ends as
        // other data unless its type says system exclusive.
        const uint8_t first = e.data.bytes != nullptr && e.data.size > 0 ? e.data.bytes[0] : 0;
        const uint8_t kind = first & 0xF0;
        // Controllers, pressure, program change and pitch bend arrive as
        // parameters; system exclusive is not for the engine.
        using Report = AudioThreadReport;
        switch (kind)
        {
        case 0xA0: Report::Instance().Count(Report::kMidiPolyPressureData); return false;
        case 0xB0: Report::Instance().Count(Report::kMidiControllerData); return false;
        case 0xC0: Report::Instance().Count(Report::kMidiProgramChangeData); return false;
        case 0xD0: Report::Instance().Count(Report::kMidiChannelPressureData); return false;
        case 0xE0: Report::Instance().Count(Report::kMidiPitchBendData); return false;
        default: break;
        }
        if (kind == 0xF0 || e.data.type == Vst::DataEvent::kMidiSysEx)
        {
            packet.status = 0xF0;
            packet.length = static_cast<int32_t>(e.data.size);
            Report::Instance().Count(Report::kMidiSysExData);
            return false;
        }
    {
        static constexpr Report::Place kHere{__FILE__, __LINE__, __func__};
        Report::Instance().CountAt(Report::kMidiOtherData, kHere);
    }
        return false;
    }
    default:
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kMidiOtherEvent, e.type, kHere);
        return false;
    }
    }
}

// Conversion for callers outside the block's MIDI path, with one extra step: a note-on of velocity
// 0 leaves as a real note-off, so 0x93 becomes 0x83 and the channel is kept.
bool ProcessDataManager::ConvertEvent(const Vst::Event& e, KorvaneMIDIPacket& out)
{
    out = KorvaneMIDIPacket{};
    if (!SteinbergToKorvaneMIDIPacket(e, out))
        return false;
    if (IsNoteOn(out) || !IsNoteOff(out))
        return true;
    out.status = static_cast<uint8_t>(0x80 | (out.status & 0x0F));
    return true;
}

// ---------------------------------------------------------------------------
// Block tear-down.

void ProcessDataManager::NoteControllerWrite(uint32_t id)
{
    // Read after the value was queued: a block that took the value has a
    // serial at least this one, so no report made after the engine had the
    // value is taken for an older one (at worst the report of the block that
    // took it is, and it holds the written value or the engine's own change
    // of it in that block).
    const uint32_t serial = mBlockSerial.load(std::memory_order_acquire);
    std::lock_guard<std::mutex> lock(mControllerWritesLock);
    // A later write of the same id replaces the serial, so reports are measured against the newest
    // write.
    mControllerWrites[id] = serial;
}

bool ProcessDataManager::IsOlderThanControllerWrite(uint32_t id, uint32_t serial)
{
    std::lock_guard<std::mutex> lock(mControllerWritesLock);
    // An id the controller has not written has nothing to be older than. Example for the rest:
    // after a write at serial 7, a report of 7 is held to be older, while one of 8 passes and
    // removes the entry, so the map does not keep settled ids.
    const auto it = mControllerWrites.find(id);
    if (it == mControllerWrites.end())
        return false;
    // Serials compared on the circle: a report of a later block is newer.
    if (static_cast<int32_t>(serial - it->second) > 0)
    {
        mControllerWrites.erase(it);
        return false;
    }
    return true;
}

// False when the slot is out of range or its queue is full; a full queue is counted for the
// report. The entry waits for the timer, which delivers it in ServeSlot.
bool ProcessDataManager::AddParameterPacketOnOutputQueue(const OutputPacket& packet, uint32_t slot)
{
    if (slot >= kSlotCount)
        return false;
    if (GetQueues(slot).mParamOutputQueue.Push(packet))
        return true;
    AudioThreadReport::Instance().Count(AudioThreadReport::kOutputQueueFull);
    return false;
}

namespace {
// The parameter an engine output is bound to; a binding outside its table is
// counted for the message thread's report.
bool LookUpEngineBinding(const InstrumentParamDescArray& store, int32_t instrument, uint32_t slot,
                         uint32_t engineIndex, int32_t& id) noexcept
{
    InstrumentParamDescArray::BindingOutOfRange outOfRange;
    if (store.GetParamIdFromProcessorParamId(instrument, slot, engineIndex, id, &outOfRange))
        return true;
    if (outOfRange.found)
        AudioThreadReport::Instance().CountBindingOutOfRange(outOfRange.isVst, outOfRange.position, instrument);
    return false;
}
} // namespace

// Copies the engine's data messages into the slot's output queue, because their memory is the
// engine's and the timer reads them later. Each message goes to the arena or, failing that, to a
// preallocated block; the place is noted with it so that ReleaseMessage can give it back.
void ProcessDataManager::ForwardDataMessages(ProcessDataWithBuffers& record, uint32_t slot, int32_t instrument)
{
    const int32_t n = record.dataOutput.packets != nullptr ? record.dataOutput.count : 0;
    if (n > static_cast<int32_t>(kMaxForwardedMessages))
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountAt(AudioThreadReport::kEngineMessagesOverflow, kHere);
    }
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    MessageOutputQueue& queue = GetQueues(slot).mMessageOutputQueue;
    LargeMessagePool& large = mLargeStores[slot];
    for (int32_t i = 0; i < n; ++i)
    {
        const DataPacket& p = record.dataOutput.packets[i];
        int32_t id = -1;
        if (p.id < 0 || !LookUpEngineBinding(store, instrument, slot, static_cast<uint32_t>(p.id), id))
        {
            static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
            AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kEngineParamNotFound, p.id, kHere);
            continue;
        }
        if (p.data == nullptr && p.size != 0)
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kEngineMessageLost);
            continue;
        }
        // A message its parameter may lose (a display value the next block
        // sends again) is dropped quietly while the editor lags behind.
        const auto mayLose = [&] {
            const ParamDescriptor* d = FindDescriptor(static_cast<uint32_t>(id), instrument);
            return d != nullptr && d->mCanLoseMessageFromProcessor;
        };
        // Tested before memory is reserved, since a reservation without a place in the queue would
        // have no entry to release it.
        if (queue.Full())
        {
            if (!mayLose())
                AudioThreadReport::Instance().Count(AudioThreadReport::kEngineMessageLost);
            continue;
        }
        const size_t size = static_cast<size_t>(p.size);
        MessageOutputQueue::Message m{id, MessageOutputQueue::Place::Arena, p.size, queue.Reserve(size)};
        if (m.data == nullptr)
        {
            if (mayLose())
                continue;
            // The audio thread never allocates: a message the arena cannot
            // take goes to one of the slot's preallocated blocks. Only when
            // every block is waiting for the timer is it lost; the timer
            // then adds blocks.
            m.place = MessageOutputQueue::Place::Store;
            m.data = large.Claim(size);
            if (m.data == nullptr)
            {
                AudioThreadReport::Instance().Count(AudioThreadReport::kEngineMessageLost);
                continue;
            }
        }
        if (size != 0)
            std::memcpy(m.data, p.data, size);
        queue.Push(m);
    }
    record.dataOutput.count = 0;
}

// Passes the engine's changed values to the controller and, for parameters marked RealtimeMidi, to
// the MIDI output. The result tells the tear-down whether the MIDI sender has to be woken.
bool ProcessDataManager::ForwardFeedback(ProcessDataWithBuffers& record, uint32_t slot, int32_t instrument,
                                         ProcessorHandler* handler)
{
    if (mParamOutputOverflow[slot].load(std::memory_order_acquire))
        return false;  // dropped until the timer has drained the slot
    OutputMidiManager* out = GetMidiOutput();
    bool queued = false;
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    const int32_t n = record.parameterOutput.packets != nullptr ? record.parameterOutput.count : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const ParameterPacket& p = record.parameterOutput.packets[i];
        int32_t id = -1;
        if (p.id < 0 || !LookUpEngineBinding(store, instrument, slot, static_cast<uint32_t>(p.id), id))
        {
            static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
            AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kEngineParamNotFound, p.id, kHere);
            continue;
        }
        const ParamDescriptor* d = FindDescriptor(static_cast<uint32_t>(id), instrument);
        if (d == nullptr)
            continue;
        // The number of steps used for scaling comes from the processor that owns the parameter,
        // as the engine's numbering differs between the main processor and the pre-processor.
        const int32_t count = d->mProcessorBinding == ProcessorBinding::PreProcessor
                                  ? handler->GetPreProcessorValueCount(static_cast<uint32_t>(p.id))
                                  : handler->GetEngineValueCount(static_cast<uint32_t>(p.id));
        const float v = ProcessorHandler::ScaleIProcessorValueToParam(*d, p.value, count);
        // The block's serial goes with the value, so ServeSlot can drop a report made before the
        // engine had the controller's newest write.
        const auto serial = static_cast<int32_t>(mBlockSerial.load(std::memory_order_relaxed));
        if (!AddParameterPacketOnOutputQueue(OutputPacket{id, serial, v}, slot))
        {
            // The first value that does not fit closes the slot. Otherwise later values could slip
            // in as soon as the timer frees a place, and the controller would get a block's values
            // with gaps.
            mParamOutputOverflow[slot].store(true, std::memory_order_release);
            break;
        }
        // The call stands left of the ||, so it is made for each such value even when `queued` is
        // already true.
        if (out != nullptr && d->HasFlag(RealtimeMidi))
            queued = out->AddParameterPacketOnAudioMidiOutputQueue({id, 0, v, 0}) || queued;
    }
    return queued;
}

// True when the slot has streams and none was read lately. One stream that is still read keeps the
// feedback on for the whole slot. Without streams the answer is false, and the outputs are left as
// they are.
bool ProcessDataManager::FeedbackStreamsUnread(uint32_t slot, uint32_t frames) noexcept
{
    auto& streams = mFeedbackStreams[slot];
    if (streams.empty())
        return false;
    bool read = false;
    // TakeReadState comes first in the expression so that each stream counts this block's frames;
    // with `read` in front, the streams after the first one read would be skipped.
    for (auto& stream : streams)
        read = (stream && stream->TakeReadState(frames)) || read;
    return !read;
}

void ProcessDataManager::WriteFeedbackStreams(ProcessDataWithBuffers& record, uint32_t slot)
{
    // The channels are null when the set-up withheld them because nobody reads; nothing is written
    // then.
    const uint32_t n = record.auxOutput.channels != nullptr ? record.auxOutput.count : 0;
    auto& streams = mFeedbackStreams[slot];
    // More outputs than streams writes none of them, and the count guards the indexing below.
    if (n > streams.size())
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountAt(AudioThreadReport::kTooManyFeedbackStreams, kHere);
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
        if (CircularBuffer* buffer = streams[i]->GetBuffer(); buffer != nullptr && record.auxOutput.channels[i] != nullptr)
            buffer->Write(record.auxOutput.channels[i], record.audio.numFrames);
}

// Builds a host event from a MIDI packet. The setting's high byte says whether its low byte
// replaces the channel: 0x105 forces channel 5, 0 keeps the packet's own. False for kinds without
// a counterpart here, such as program change.
bool ProcessDataManager::KorvaneToSteinbergMIDIEvent(const KorvaneMIDIPacket& p, uint16_t setting, Vst::Event& out)
{
    out = Vst::Event{};
    const int16 channel = (setting >> 8) != 0 ? static_cast<int16>(setting & 0xFF) : static_cast<int16>(p.status & 0x0F);
    out.sampleOffset = p.sampleOffset;
    out.busIndex = 0;
    switch (p.status & 0xF0)
    {
    case 0x90:
    case 0x80:
        if ((p.status & 0xF0) == 0x90 && p.data2 != 0)
        {
            out.type = Vst::Event::kNoteOnEvent;
            out.noteOn.channel = channel;
            out.noteOn.pitch = p.data1;
            out.noteOn.velocity = static_cast<float>(p.data2) / 127.0f;
            out.noteOn.noteId = -1;
        }
        else
        {
            out.type = Vst::Event::kNoteOffEvent;
            out.noteOff.channel = channel;
            out.noteOff.pitch = p.data1;
            out.noteOff.velocity = static_cast<float>(p.data2) / 127.0f;
            out.noteOff.noteId = -1;
        }
        return true;
    case 0xD0:
    case 0xA0:
    case 0xB0:
    case 0xE0:
    {
        out.type = Vst::Event::kLegacyMIDICCOutEvent;
        out.midiCCOut.channel = static_cast<int8>(channel);
        const uint8_t kind = p.status & 0xF0;
        // Pressure and pitch bend have no controller number in MIDI; the VST 3 event gives them
        // numbers above 127: 128 for channel pressure, 129 for pitch bend, 131 for polyphonic
        // pressure. Real controllers keep the number from their first data byte.
        out.midiCCOut.controlNumber = kind == 0xD0 ? 128 : kind == 0xA0 ? 131 : kind == 0xE0 ? 129 : p.data1;
        // A controller's value is its second data byte, as the first is the number. For the others
        // the first byte comes first: the note for polyphonic pressure, the low bits for pitch
        // bend, with the second byte in value2.
        out.midiCCOut.value = static_cast<int8>(kind == 0xB0 ? p.data2 : p.data1);
        out.midiCCOut.value2 = static_cast<int8>(kind == 0xA0 || kind == 0xE0 ? p.data2 : 0);
        return true;
    }
    default:
        return false;
    }
}

void ProcessDataManager::SendMidiToHost(ProcessDataWithBuffers& record, Vst::ProcessData& host, uint32_t slot)
{
    if (host.outputEvents == nullptr || !mMidiToHostEnabled.load(std::memory_order_relaxed) ||
        mMidiToHostGeneral.mode == 0)
        return;
    // Called before the checks on the slot, so it also runs for slots that send nothing of their
    // own.
    OnTearDownMidiOutput(slot, record, host);
    const MidiToHostSetting& own = mMidiToHostSlots[slot];
    if (mMidiToHostGeneral.mode == 3 || (mMidiToHostGeneral.mode == 1 && slot != 0) || own.mode == 2)
        return;
    // Chooses between the notes that came in and those the engine made. General mode 1 sends slot
    // 0's input; otherwise the slot's own mode 0 sends its input and the remaining modes its
    // engine's output.
    const bool input = mMidiToHostGeneral.mode == 1 || own.mode == 0;
    const Processor::ProcessMidiInput source{input ? record.midiInput.count : record.midiOutput.count,
                                  input ? record.midiInput.events : record.midiOutput.events};
    const MidiToHostSetting& channel = slot >= 1 && own.channelOverride ? own : mMidiToHostGeneral;
    // 0x100 marks that a channel is forced, so that channel 0 can be told from no override. A
    // slot's own override goes before the general one, except for slot 0, which uses the general
    // setting.
    const uint16_t setting =
        channel.channelOverride ? static_cast<uint16_t>(0x100 | channel.channel) : static_cast<uint16_t>(0);
    if (source.events == nullptr)
        return;
    for (uint32_t i = 0; i < source.count; ++i)
    {
        Vst::Event e{};
        if (KorvaneToSteinbergMIDIEvent(source.events[i], setting, e))
            host.outputEvents->addEvent(e);
    }
}

// Enters the notes of one event list into mKeyboardNotes, one place per note. A later event of the
// same note overwrites the earlier, so the table ends with the state at the end of the block.
// Returns whether something was queued for the MIDI output.
bool ProcessDataManager::CollectKeyboardNotes(const Processor::ProcessMidiInput& events, uint32_t slot)
{
    if (events.events == nullptr || !mKeyboardNoteBases[slot])
        return false;
    const uint32_t base = *mKeyboardNoteBases[slot];
    // While the hardware is linked the notes also go to the MIDI output.
    OutputMidiManager* out = GetMidiOutput();
    if (out != nullptr && !out->IsHardwareLinked())
        out = nullptr;
    const bool forwardNotes = out != nullptr && out->GetMidiForwardMode() == 1;
    bool queued = false;
    for (uint32_t i = 0; i < events.count; ++i)
    {
        const KorvaneMIDIPacket& p = events.events[i];
        const uint8_t kind = p.status & 0xF0;
        const uint8_t channel = p.status & 0x0F;
        if (kind == 0xA0)
        {
            if (out != nullptr && mPolyPressureIds[slot])
                queued = out->AddParameterPacketOnAudioMidiOutputQueue(
                             {static_cast<int32_t>(*mPolyPressureIds[slot]), 0,
                              static_cast<float>(p.data2 & 0x7F) / 127.0f, p.data1 & 0x7F}) ||
                         queued;
            continue;
        }
        if (kind != 0x80 && kind != 0x90)
            continue;
        const uint32_t note = p.data1 & 0x7F;
        // The velocity of a note-off is not shown: the key goes to 0. A note-on of 64 gives 64 /
        // 127, about 0.504.
        const int32_t velocity = IsNoteOff(p) ? 0 : p.data2 & 0x7F;
        const float v = static_cast<float>(velocity) / 127.0f;
        mKeyboardNotes[note] = KeyboardNote{static_cast<int32_t>(base + note), 0, v, channel};
        if (out == nullptr)
            continue;
        queued = out->AddParameterPacketOnAudioMidiOutputQueue({static_cast<int32_t>(base + note), 0, v, channel}) ||
                 queued;
        // In forward mode 1 the plain note is sent as well, next to the keyboard parameter queued
        // above.
        if (forwardNotes)
            queued = out->AddMidiNoteOnAudioMidiOutputQueue(static_cast<int32_t>(note), velocity, velocity > 0,
                                                            static_cast<int32_t>(slot), channel) ||
                     queued;
    }
    return queued;
}

// Closes the block for one slot: messages, feedback values, data blocks, feedback streams, MIDI
// and keyboard state go to their queues in that order. With withOutput false the engine's
// messages, values and streams are discarded, while the data blocks are still returned.
bool ProcessDataManager::TearDownKorvaneProcessData(ProcessDataWithBuffers& record, Vst::ProcessData& host,
                                                    uint32_t slot, ProcessorHandler* handler, bool withOutput)
{
    if (slot >= kSlotCount)
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kTearDownWrongSlot, slot, kHere);
        return false;
    }
    if (handler == nullptr)
        return false;
    const int32_t instrument = handler->GetProductId();
    if (!InstrumentParamDescArray::Get().HasInstrumentParamDesc(instrument))
    {
        static constexpr AudioThreadReport::Place kHere{__FILE__, __LINE__, __func__};
        AudioThreadReport::Instance().CountWithAt(AudioThreadReport::kTearDownWrongInstrument, instrument, kHere);
        return false;
    }

    if (withOutput)
        ForwardDataMessages(record, slot, instrument);
    record.dataOutput.count = 0;

    bool toMidiOutput = false;
    if (withOutput)
        toMidiOutput = ForwardFeedback(record, slot, instrument, handler);
    record.parameterOutput.count = 0;

    SlotQueues& q = GetQueues(slot);
    // The blocks came from malloc on the message thread. They go back through a queue because free
    // is not for the audio thread; ServeSlot frees them.
    for (uint32_t i = 0; i < record.dataInput.count; ++i)
        q.mMessageReleaseQueue.Push(record.dataInput.packets[i]);
    record.dataInput.count = 0;

    if (withOutput)
        WriteFeedbackStreams(record, slot);

    SendMidiToHost(record, host, slot);

    if ((withOutput || slot == 0) && mKeyboardNoteBases[0] && mKeyboardNoteBases[slot])
    {
        // The table is shared by the slots, so marks from another slot or block have to be cleared
        // first. An id of -1 says that the note did not occur.
        for (KeyboardNote& k : mKeyboardNotes)
            k.id = -1;
        const bool fromEngine =
            CollectKeyboardNotes(Processor::ProcessMidiInput{record.midiOutput.count, record.midiOutput.events}, slot);
        // The input is collected after the engine's notes and overwrites them: where a note occurs
        // in both, the keyboard shows the state of the input.
        const bool fromInput = CollectKeyboardNotes(record.midiInput, slot);
        toMidiOutput = fromEngine || fromInput || toMidiOutput;
        for (const KeyboardNote& k : mKeyboardNotes)
        {
            if (k.id < 0)
                continue;
            AddParameterPacketOnOutputQueue(OutputPacket{k.id, 0, k.value}, slot);
            // Notes of a part also move the keyboard of slot 0. The offset from the part's own
            // base is kept: base + 60 there becomes slot 0's base + 60. Both packets use this
            // slot's queue, as the id alone names the receiver.
            if (slot != 0)
                AddParameterPacketOnOutputQueue(
                    OutputPacket{static_cast<int32_t>(static_cast<uint32_t>(k.id) - *mKeyboardNoteBases[slot] +
                                                      *mKeyboardNoteBases[0]),
                                 0, k.value},
                    slot);
        }
    }
    // Once per slot at the end, after everything for the MIDI output has been queued.
    if (toMidiOutput)
        if (OutputMidiManager* out = GetMidiOutput())
            out->WakeSender();
    return true;
}

// ---------------------------------------------------------------------------
// The message-thread timer.

void ProcessDataManager::ReleaseMessage(uint32_t slot, const MessageOutputQueue::Message& m)
{
    // The place tells who owns the bytes: a store block goes back to the slot's pool, an arena
    // message to the queue it was popped from. Giving it to the wrong one would corrupt both.
    if (m.place == MessageOutputQueue::Place::Store)
    {
        mLargeStores[slot].Release(m.data);
        return;
    }
    GetQueues(slot).mMessageOutputQueue.Release(m);
}

// Runs on the message thread for one slot: frees returned blocks, then delivers messages and
// values, each within a limit, so that a flood from the engine cannot hold up the user interface.
void ProcessDataManager::ServeSlot(uint32_t slot)
{
    SlotQueues& q = GetQueues(slot);
    DataPacket released{};
    for (uint32_t i = 0; i < kMaxReleasesPerTick && q.mMessageReleaseQueue.Pop(released); ++i)
        std::free(const_cast<void*>(released.data));

    int budget = kTimerBudget;
    MessageOutputQueue::Message m;
    while (q.mMessageOutputQueue.Pop(m))
    {
        if (!IsSetUp())
        {
            ReleaseMessage(slot, m);
            break;
        }
        // The bytes are lent to the callback for the call and released right after it, so a
        // receiver that needs them longer has to copy them.
        if (mDeliverData)
            mDeliverData(static_cast<uint32_t>(m.id), m.data, static_cast<uint32_t>(m.size));
        ReleaseMessage(slot, m);
        if (budget < 0)
            break;  // at most 514 per tick; the rest waits for the next one
        --budget;
    }
    // The test comes after the delivery, so a budget of B lets B + 2 messages through: with B = 1
    // they go out at 1, 0 and -1. The log line can also appear when the queue ran empty just as
    // the budget was used up.
    if (budget < 0)
        CLog::Log("message", kLogError, "Condition failed  => nb_messages_max >= 0\nin file : ",
                  CLog::ShortName(__FILE__, "/\\"), ":", __LINE__, "\n", __func__,
                  "too many messages pushed on mMessageOutputQueue by audioengine");

    budget = kTimerBudget;
    OutputPacket p;
    while (q.mParamOutputQueue.Pop(p))
    {
        if (!IsSetUp())
            break;
        // -1: a packet for no parameter (the load report before it is bound).
        if (mDeliver && p.id != -1 &&
            (p.reserved == 0 || !IsOlderThanControllerWrite(static_cast<uint32_t>(p.id), static_cast<uint32_t>(p.reserved))))
            mDeliver(static_cast<uint32_t>(p.id), p.value);
        if (budget < 0)
            break;
        --budget;
    }
}

void ProcessDataManager::timerCallback()
{
    // Before the set-up check, so that reports counted on the audio thread are written out even
    // while nothing is bound.
    AudioThreadReport::Instance().Flush();
    // The owner may make the manager away from the message thread and set it
    // up after a while (the engine factories load in between): until then
    // there is nothing to serve.
    if (!IsSetUp())
        return;
    CLog::Log("message", kLogDebug, "run ProcessDataManager::timerCallback");
    for (uint32_t slot = 0; slot < kServedSlots; ++slot)
    {
        try
        {
            ServeSlot(slot);
            // Adding blocks allocates, so it is done here and not where the audio thread found the
            // pool empty.
            mLargeStores[slot].Grow(static_cast<size_t>(kMaxLargeMessage));
            // Reopens the slot for ForwardFeedback after its queue was served; until then the
            // audio thread leaves out the slot's feedback values.
            mParamOutputOverflow[slot].store(false, std::memory_order_release);
        }
        catch (const std::exception& e)
        {
            // Caught per slot, so trouble in one delivery does not keep the other slots or the
            // tick function from being served.
            CLog::Log("message", kLogError, "ProcessDataManager::timerCallback working quit unexpectedly: ", e.what());
        }
    }
    if (mTick)
        mTick();
}

} // namespace Korvane::WrapperLib
