#pragma once
// Where the controller's threads and the audio threads that run the engine
// slots meet. For each of four slots it owns a fixed set of single-producer
// single-consumer queues, all in one block allocated at construction; it
// builds each slot's per-block engine record on the audio thread (audio
// pointers, parameter packets, MIDI) and takes it apart after the block
// (data messages, parameter feedback, feedback streams, MIDI to the host,
// keyboard notes); a 20 ms message-thread timer delivers what the engine
// returned and frees the data blocks the audio thread hands back.
//
// The audio-thread operations never allocate, lock or log: conditions they
// meet are counted in AudioThreadReport and written by the timer.
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "wrapperlib/KorvaneProcessor/LargeMessagePool.h"
#include "wrapperlib/KorvaneProcessor/MessageOutputQueue.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataWithBuffers.h"
#include "wrapperlib/KorvaneProcessor/SpscRing.h"
#include "jucekorvanelib/Midi/MidiConfigManager.h"
#include "wrapperlib/Macros/EngineMappings.h"
#include "wrapperlib/Midi/MidiAssignmentTable.h"
#include "wrapperlib/Params/MidiRPN.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParamValue.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace Steinberg::Vst {
class IParameterChanges;
}

namespace Korvane::WrapperLib {

class ProcessorsManager;
class BaseController;
class ProcessorHandler;
class OutputMidiManager;
class ParamMappingMgr;

// A float ring that carries one engine feedback output to the editor's
// displays, sized for 0.2 s at its sample rate. The displays read it as an
// IFeedbackStreamReader (message thread, the ring's only consumer); every
// call of theirs counts as the stream being read.
class FeedbackStream : public JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader
{
public:
    // A stream no display has asked for during this much audio is unread.
    static constexpr float kUnreadAfterSeconds = 1.0f;

    // Message thread: a new rate builds a new buffer; the same rate keeps it.
    void SetSampleRate(float rate);
    float GetSampleRate() const override { return mSampleRate.load(std::memory_order_relaxed); }
    size_t GetAvailable() const override
    {
        NoteRead();
        return mBuffer ? mBuffer->GetAvailable() : 0;
    }
    size_t Read(float* destination, size_t n) override
    {
        NoteRead();
        return mBuffer ? mBuffer->Read(destination, n) : 0;
    }
    void Discard() override
    {
        NoteRead();
        if (mBuffer)
            mBuffer->Discard();
    }
    CircularBuffer* GetBuffer() const { return mBuffer.get(); }
    static size_t CapacityFor(float rate) { return static_cast<size_t>(0.2f * rate) + 1; }

    // Audio thread, once a block of `frames` frames: whether a display has
    // asked for the stream since the last block, or within the last
    // kUnreadAfterSeconds of audio (a new stream counts as asked for).
    bool TakeReadState(uint32_t frames) noexcept;

private:
    void NoteRead() const noexcept { mReads.fetch_add(1, std::memory_order_relaxed); }

    std::unique_ptr<CircularBuffer> mBuffer;
    std::atomic<float> mSampleRate{0.0f};
    mutable std::atomic<uint32_t> mReads{0};
    // Audio thread only.
    uint32_t mSeenReads = 0;
    uint64_t mUnreadFrames = 0;
};

class ProcessDataManager : public juce::Timer
{
public:
    static constexpr uint32_t kSlotCount = 4;
    static constexpr uint32_t kServedSlots = 3;
    static constexpr size_t kMessageInputCapacity = 4096;
    static constexpr size_t kParamInputCapacity = 16384;
    static constexpr size_t kCrossSlotCapacity = 1792;
    static constexpr size_t kMidiQueueCapacity = 1024;
    static constexpr size_t kParamOutputCapacity = 4096;
    static constexpr size_t kReleaseCapacity = 4096;
    static constexpr uint32_t kMaxReleasesPerTick = 4098;
    static constexpr int kTimerBudget = 512;
    static constexpr uint32_t kMaxForwardedMessages = 256;
    static constexpr int32_t kControllerInstrumentId = 66;
    static constexpr int32_t kMultiInstrumentId = 60;

    struct ParamInputEntry
    {
        int32_t instrumentId = 0;
        uint32_t id = 0;
        float value = 0.0f;
    };
    struct CrossSlotEntry
    {
        uint32_t id = 0;
        float value = 0.0f;
        int32_t sampleOffset = 0;
    };
    // A parameter value on its way to the controller: slot-qualified id.
    // `reserved` holds the serial of the block whose end the engine reported
    // the value at (0: not from a block's report).
    struct OutputPacket
    {
        int32_t id = -1;
        int32_t reserved = 0;
        float value = 0.0f;
    };

    // Every queue of one slot; the storage of all four slots is one block.
    struct SlotQueues
    {
        struct Storage
        {
            DataPacket messageInput[kMessageInputCapacity + 1];
            ParamInputEntry paramInput[kParamInputCapacity + 1];
            CrossSlotEntry crossSlot[kCrossSlotCapacity + 1];
            KorvaneMIDIPacket uiMidi[kMidiQueueCapacity + 1];
            KorvaneMIDIPacket pendingMidi[kMidiQueueCapacity + 1];
            OutputPacket paramOutput[kParamOutputCapacity + 1];
            DataPacket release[kReleaseCapacity + 1];
            MessageOutputQueue::Storage messageOutput;
        };
        explicit SlotQueues(Storage& s)
            : mMessageInputQueue(s.messageInput, kMessageInputCapacity),
              mParamInputQueue(s.paramInput, kParamInputCapacity), mCrossSlotParamQueue(s.crossSlot, kCrossSlotCapacity),
              mUIMidiInputQueue(s.uiMidi, kMidiQueueCapacity), mPendingMidiQueue(s.pendingMidi, kMidiQueueCapacity),
              mParamOutputQueue(s.paramOutput, kParamOutputCapacity), mMessageReleaseQueue(s.release, kReleaseCapacity),
              mMessageOutputQueue(s.messageOutput)
        {
        }
        SpscRing<DataPacket> mMessageInputQueue;
        SpscRing<ParamInputEntry> mParamInputQueue;
        SpscRing<CrossSlotEntry> mCrossSlotParamQueue;
        SpscRing<KorvaneMIDIPacket> mUIMidiInputQueue;
        SpscRing<KorvaneMIDIPacket> mPendingMidiQueue;
        SpscRing<OutputPacket> mParamOutputQueue;
        SpscRing<DataPacket> mMessageReleaseQueue;
        MessageOutputQueue mMessageOutputQueue;
    };

    struct HeldNotes
    {
        std::bitset<128> notes;
        int32_t count = 0;
    };

    struct MidiToHostSetting
    {
        int32_t mode = 1;
        uint8_t channel = 0;
        bool channelOverride = false;
    };

    // Starts the 20 ms timer (ticks before `SetUp` do nothing); `startTimer`
    // false leaves it off (the owner calls OnTimer).
    explicit ProcessDataManager(bool startTimer = true);
    virtual ~ProcessDataManager();
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    // `deliver` receives, on the message thread, the engine's parameter
    // feedback as (slot-qualified parameter id, normalized value);
    // `deliverData` its data messages (id, bytes, size). `tick` is the
    // controller's per-tick work.
    using Deliver = std::function<void(uint32_t id, float value)>;
    using DeliverData = std::function<void(uint32_t id, const void* data, uint32_t size)>;
    // The controller's set-up of its manager, once: a null controller sets
    // nothing up. The manager keeps the controller, binds its deliveries
    // (`ApplyPendingDataParams` after each tick, its parameter changes from the engine) and takes
    // its MIDI output. Made beside the controller (BaseController.cpp), so
    // that this library needs nothing of it.
    void SetUp(BaseController* controller, ProcessorsManager* processorsManager);
    // The set-up over the deliveries given (what `SetUp` binds for its
    // controller). A second set-up is refused and logged: the message
    // thread's ticks read these bindings.
    void Bind(ProcessorsManager* manager, std::function<void()> tick = {}, Deliver deliver = {},
              DeliverData deliverData = {});
    bool IsSetUp() const { return mSetUpFlag.load(std::memory_order_acquire); }
    BaseController* GetController() const { return mController; }
    // Message thread: whether playback (or an offline render) started since
    // the last call; the controller's own takeover states then start over.
    bool TakePlaybackStart() noexcept { return mPlaybackStarted.exchange(false, std::memory_order_acq_rel); }

    // Message thread, with the slot's audio processing held: the slot's value
    // copies, reserved ids and large-message store. `currentValue` gives a
    // parameter's value by its slot-qualified id (descriptor default when
    // unset or empty).
    using ValueLookup = std::function<std::optional<ParamValue>(uint32_t id)>;
    void RefreshSlotData(uint32_t slot, const ValueLookup& currentValue = {});
    void ClearSlotQueues(uint32_t slot, bool includeMidi);
    void ResizeFeedbackStreams(uint32_t slot, uint32_t count, float sampleRate);
    FeedbackStream* GetFeedbackStream(uint32_t slot, uint32_t index);
    // Message thread: the live stream of any slot at that address, null when
    // none is (the address is compared, never followed).
    FeedbackStream* FindFeedbackStream(uint64_t address) const;

    // Message thread: a value or data block for the engine. While the host is
    // not processing it goes to the engine at once; otherwise it is queued
    // for the slot's next block.
    bool PushParamDataToProcessorFromUIThread(uint32_t id, const void* data, uint32_t size, const ParamDescriptor& d);
    bool PushValue(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor);
    // The "host is processing" heartbeat.
    void MarkProcessing() { mProcessHeartbeat.store(true, std::memory_order_relaxed); }
    void ClearProcessing() { mProcessHeartbeat.store(false, std::memory_order_relaxed); }
    bool IsProcessing() const { return mProcessHeartbeat.load(std::memory_order_relaxed); }

    // The normalized value of slot 0's "MIDI Channel" parameter (× 16: 0 all
    // channels, 1 to 16 one channel); set by the controller.
    void SetMidiChannelValue(float normalized) { mMidiChannelValue.store(normalized, std::memory_order_relaxed); }
    // Two host quirks of the engine side, which the controller's start sets
    // from the host it runs in: the first, MIDI to the host, is on unless the
    // host is DigitalPerformer; the second is on for Ableton Live as a VST3
    // host.
    void SetHostOption(uint32_t index, bool on)
    {
        if (index == 0)
            mMidiToHostEnabled.store(on, std::memory_order_relaxed);
        else if (index < mHostOptions.size())
            mHostOptions[index] = on;
    }
    bool GetHostOption(uint32_t index) const
    {
        if (index == 0)
            return mMidiToHostEnabled.load(std::memory_order_relaxed);
        return index < mHostOptions.size() && mHostOptions[index];
    }
    // The controller's MIDI assignments, through which the host's MIDI
    // controller helper parameters reach the parameters they drive; without
    // them helper changes go nowhere. The table outlives the processing.
    void SetMidiAssignments(const MidiAssignmentTable* table)
    {
        mMidiAssignments.store(table, std::memory_order_release);
    }
    // The controller's mapping manager (null: none). A host change of a
    // parameter that drives mappings sends its targets' values to the engine
    // in the same block, from the mappings the manager publishes; the thread
    // that runs slot 0 takes them. The manager outlives the processing.
    void SetParamMappingMgr(ParamMappingMgr* mappings) { mMappingMgr.store(mappings, std::memory_order_release); }
    // Whether the shift button of a connected controller keyboard is held:
    // its controllers then drive no parameter. Set by the controller.
    void SetShiftHeld(bool held) { mShiftHeld.store(held, std::memory_order_relaxed); }
    // The output MIDI manager (null: none). While the hardware is linked,
    // the notes of each block reach its queues as keyboard-note packets and,
    // when the current controller forwards notes, as the notes themselves;
    // setting slot 0 up in per-part mode silences channels 0 and 1 there.
    // Message thread; the manager outlives the processing, or is replaced
    // while no block runs.
    void SetMidiOutput(OutputMidiManager* output) { mMidiOutput.store(output, std::memory_order_release); }
    OutputMidiManager* GetMidiOutput() const { return mMidiOutput.load(std::memory_order_acquire); }
    // Slot 0 was set up again (RefreshSlotData, or an engine swapped in):
    // a controller that plays the parts on their own channels gets those
    // channels, 0 and 1, silenced while the hardware is linked. On the audio
    // thread that runs slot 0, or with slot 0 held; no lock, no allocation.
    void SilencePartChannels() noexcept;
    // The number of slots of the controller: a value for a slot past them is
    // refused. Message thread.
    void SetControllerSlotCount(uint32_t count) { mControllerSlotCount.store(count, std::memory_order_relaxed); }
    void SetSlotInstrumentId(uint32_t slot, int32_t instrumentId);
    int32_t GetSlotInstrumentId(uint32_t slot) const { return slot < kSlotCount ? mSlotInstrument[slot] : 0; }

    // Audio thread: block set-up.
    bool SetUpKorvaneProcessData(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record, uint32_t slot,
                                 ProcessorHandler* handler, bool withParameters);
    void SetUpAudio(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record, ProcessorHandler* handler);
    bool SetUpParams(Steinberg::Vst::IParameterChanges* changes, ProcessDataWithBuffers& record, uint32_t slot,
                     ProcessorHandler* handler);
    bool AddParameterPacketOnAudioEngineQueue(ProcessDataWithBuffers& record, uint32_t id, float value,
                                              int32_t sampleOffset, uint32_t currentSlot, ProcessorHandler* handler);
    // The table of current values per slot (host and internal parameters
    // apart) that the takeover of assigned controllers reads. The audio
    // thread writes it as controller values arrive; StoreSlotValue writes it
    // from the message thread (a macro's place after a slot load). Each entry
    // is read and written atomically: no side waits for the other. An id
    // outside the table is ignored (read as 0).
    // On the audio thread the value also moves the copies of what a mapping
    // makes of it (the target a control drives, ...).
    void UpdateSlotParamValue(uint32_t id, float value);
    void StoreSlotValue(uint32_t id, float value) { WriteSlotParamValue(id, value); }
    float GetSlotParamValue(uint32_t id) const;
    // The value that a controller's incoming normalized value gives its
    // assigned parameter: scaled into the assignment's range, or, for a
    // relative controller, a step from the parameter's current value.
    static constexpr float kRelativeCentre = 64.0f / 127.0f;
    static float ControllerValue(const MidiAssignmentTable::Entry& assignment, float incoming, float current);
    // The same with the assignment's takeover mode, over the audio thread's
    // own takeover state of the controller (index cc + channel x 130): false
    // when the value is held back (hook or scale not yet met).
    // Audio thread: the takeover states start over when playback starts.
    void FollowTransportForTakeover(const Steinberg::Vst::ProcessData& host) noexcept;
    bool TakeOverControllerValue(const MidiAssignmentTable::Entry& assignment, uint32_t controllerIndex, float incoming,
                                 float current, float& out) noexcept;
    // The points of an RPN/NRPN controller (6, 38, 98-101) fed to this
    // slot's assembler; a complete message drives the parameter that the
    // published RPN/NRPN assignments give it, when this slot owns it.
    void FeedRpnController(Steinberg::Vst::IParamValueQueue* queue, int32_t controller, int32_t channel,
                           const MidiAssignmentTable& assignments, ProcessDataWithBuffers& record, uint32_t slot,
                           ProcessorHandler* handler, int32_t lastFrame);

    // Audio thread: MIDI input.
    void SetUpMidi(Steinberg::Vst::ProcessData& host, ProcessDataWithBuffers& record, uint32_t slot,
                   ProcessorHandler* handler, int32_t& gate);
    bool DispatchMidiPacket(uint32_t slot, ProcessorHandler* handler, ProcessDataWithBuffers& record,
                            const KorvaneMIDIPacket& packet, int32_t& gate, bool fromQueueOrHost);
    static bool SteinbergToKorvaneMIDIPacket(const Steinberg::Vst::Event& e, KorvaneMIDIPacket& packet);
    // The same conversion for callers that want a note-on of velocity 0 as a
    // plain note-off (status 0x8n) and only valid note numbers.
    static bool ConvertEvent(const Steinberg::Vst::Event& e, KorvaneMIDIPacket& out);

    // Audio thread: block tear-down.
    bool TearDownKorvaneProcessData(ProcessDataWithBuffers& record, Steinberg::Vst::ProcessData& host, uint32_t slot,
                                    ProcessorHandler* handler, bool withOutput);
    static bool KorvaneToSteinbergMIDIEvent(const KorvaneMIDIPacket& packet, uint16_t channelSetting,
                                            Steinberg::Vst::Event& out);
    bool AddParameterPacketOnOutputQueue(const OutputPacket& packet, uint32_t slot);

    // Any thread but the audio thread (it takes a lock): the controller gave
    // parameter `id` a value that the engine takes with a block to come. A value the engine
    // reported for it at the end of a block that ran before is older than
    // that value and is not delivered: a change made right after the engine
    // changed the parameter by itself (a type's recalled settings) stays.
    void NoteControllerWrite(uint32_t id);
    // Whether a report of `id` made at the end of block `serial` came before
    // the controller's last write of it (message thread).
    bool IsOlderThanControllerWrite(uint32_t id, uint32_t serial);
    // The serial of the block under way (audio thread) or of the last one.
    uint32_t GetBlockSerial() const { return mBlockSerial.load(std::memory_order_acquire); }

    // Message thread: the timer's tick.
    void timerCallback() override;
    void OnTimer() { timerCallback(); }
    // Message thread, or a thread that holds the message manager's lock: the
    // 20 ms timer stops for good. Once this returns no tick is under way and
    // none follows; OnTimer still serves an owner that calls it.
    virtual void StopDeliveries();

    // Inspection (tests, the controller's transition code).
    SlotQueues& GetQueues(uint32_t slot) { return *mBlock->queues[slot]; }
    const HeldNotes& GetHeldNotes(uint32_t slot) const { return mHeldNotes[slot]; }
    int32_t GetHeldNoteCount(uint32_t slot) const { return mHeldNotes[slot].count; }
    bool HasParamOutputOverflow(uint32_t slot) const { return mParamOutputOverflow[slot].load(); }
    const LargeMessagePool& GetLargeMessages(uint32_t slot) const { return mLargeStores[slot]; }

protected:
    virtual void OnSetUpMidi(uint32_t, ProcessorHandler*, Steinberg::Vst::ProcessData&, ProcessDataWithBuffers&,
                             int32_t&)
    {
    }
    virtual void OnTearDownMidiOutput(uint32_t, ProcessDataWithBuffers&, Steinberg::Vst::ProcessData&) {}
    virtual bool AcceptMidiPacket(uint32_t, ProcessorHandler*, ProcessDataWithBuffers&, const uint8_t*, int32_t, bool)
    {
        return true;
    }

private:
    struct SlotValues
    {
        std::vector<float> vst;
        std::vector<uint32_t> internal;
    };
    struct KeyboardNote
    {
        int32_t id = -1;
        int32_t reserved = 0;
        float value = 0.0f;
        uint8_t channel = 0;
    };

    const ParamDescriptor* FindDescriptor(uint32_t id, int32_t instrumentId) const;
    // Writes one entry of the table of values per slot (no mapping follows).
    void WriteSlotParamValue(uint32_t id, float value);
    // The table of values per slot as the mapping computations read it.
    EngineValueReader SlotValueReader() const;
    // Audio thread: the packets of the targets that host change point
    // `point` (of `points`) of mappable parameter `id` moves to `value`. At
    // point 0 the room for all points is reserved from `mappedBase` on
    // (`reservedTargets` per point); without room nothing is sent for the
    // queue (`mappedOff`).
    void SendMappedPackets(ProcessDataWithBuffers& record, uint32_t slot, ProcessorHandler* handler, uint32_t id,
                           float value, int32_t offset, int32_t point, int32_t points, uint32_t& mappedBase,
                           uint32_t& reservedTargets, bool& mappedOff);
    // Removes the reserved packets that no target wrote from [from, end).
    static void DropUnwrittenPackets(ProcessDataWithBuffers& record, uint32_t from);
    int32_t SlotProcessorId(uint32_t slot) const;
    // `id` and `instrument` name the parameter in the overflow report.
    bool AppendPacket(ProcessDataWithBuffers& record, const ParamDescriptor& d, int32_t offset, float value,
                      uint32_t id, int32_t instrument);
    void ForwardDataMessages(ProcessDataWithBuffers& record, uint32_t slot, int32_t instrument);
    // Returns whether a packet went to the MIDI output's rings.
    bool ForwardFeedback(ProcessDataWithBuffers& record, uint32_t slot, int32_t instrument, ProcessorHandler* handler);
    void WriteFeedbackStreams(ProcessDataWithBuffers& record, uint32_t slot);
    // Audio thread: whether the slot has feedback streams and a display
    // reads at least one of them (every stream's state is taken).
    bool FeedbackStreamsUnread(uint32_t slot, uint32_t frames) noexcept;
    void SendMidiToHost(ProcessDataWithBuffers& record, Steinberg::Vst::ProcessData& host, uint32_t slot);
    // Returns whether anything went to the MIDI output's rings.
    bool CollectKeyboardNotes(const Processor::ProcessMidiInput& events, uint32_t slot);
    void ReleaseMessage(uint32_t slot, const MessageOutputQueue::Message& m);
    void ServeSlot(uint32_t slot);
    void LookUpReservedIds();

    std::atomic<bool> mSetUpFlag{false};
    // Set by `SetUp`, not owned.
    BaseController* mController = nullptr;
    ProcessorsManager* mManager = nullptr;
    std::function<void()> mTick;
    Deliver mDeliver;
    DeliverData mDeliverData;

    // The queues of the four slots and their storage: one allocation.
    struct QueueBlock
    {
        SlotQueues::Storage storage[kSlotCount];
        std::optional<SlotQueues> queues[kSlotCount];
    };
    std::unique_ptr<QueueBlock> mBlock;
    std::array<std::atomic<bool>, kSlotCount> mParamOutputOverflow{};
    // Counts the blocks (serial 0 is never used); the block serial at the
    // controller's last write of each parameter written since.
    std::atomic<uint32_t> mBlockSerial{1};
    std::mutex mControllerWritesLock;
    std::unordered_map<uint32_t, uint32_t> mControllerWrites;
    std::array<LargeMessagePool, kSlotCount> mLargeStores;
    std::array<std::vector<std::unique_ptr<FeedbackStream>>, kSlotCount> mFeedbackStreams;
    std::array<SlotValues, kServedSlots> mSlotParamValues;
    std::array<int32_t, kSlotCount> mSlotInstrument{kControllerInstrumentId, 0, 0, 0};
    std::atomic<uint32_t> mControllerSlotCount{kSlotCount};

    std::optional<uint32_t> mAllSoundsOffId;
    std::optional<uint32_t> mAllNotesOffId;
    std::array<std::optional<uint32_t>, kSlotCount> mKeyboardNoteBases;
    // The slot's polyphonic-pressure parameter (its instrument's MIDI family
    // of controller 131), whose packets go to the MIDI output while linked.
    std::array<std::optional<uint32_t>, kSlotCount> mPolyPressureIds;
    std::atomic<OutputMidiManager*> mMidiOutput{nullptr};
    std::optional<uint32_t> mMidiChannelParamId;
    std::atomic<float> mMidiChannelValue{-1.0f};
    std::array<bool, 2> mHostOptions{true, false};  // option 0 is mMidiToHostEnabled
    std::atomic<const MidiAssignmentTable*> mMidiAssignments{nullptr};
    std::atomic<ParamMappingMgr*> mMappingMgr{nullptr};
    std::atomic<bool> mShiftHeld{false};
    // The audio thread's own: the mappings of the block under way (null
    // without), and the scratch of the target computation, reserved at
    // construction and never grown there.
    const EngineMappings* mAudioMappings = nullptr;
    static constexpr size_t kMappingScratch = 2048;
    EngineValueList mMappingTargets;
    EngineValueList mMappingValues;
    // The audio thread's own: takeover states by controller index, the count
    // of resets it followed, and one silent RPN assembler per slot (each
    // slot's pass reads the same controller messages).
    std::array<JuceKorvaneLib::TakeoverState, MidiAssignmentTable::kSize> mAudioTakeover{};
    uint32_t mTakeoverResetsSeen = 0;
    bool mTransportStarted = false;
    std::atomic<bool> mPlaybackStarted{false};
    std::array<MidiRPN, kSlotCount> mAudioRpn = [] {
        std::array<MidiRPN, kSlotCount> a{};
        for (MidiRPN& r : a)
            r.SetSilent(true);
        return a;
    }();
    std::atomic<bool> mMidiToHostEnabled{true};
    MidiToHostSetting mMidiToHostGeneral{2, 0, false};
    std::array<MidiToHostSetting, kSlotCount> mMidiToHostSlots{};
    std::array<KeyboardNote, 128> mKeyboardNotes{};
    std::array<HeldNotes, kSlotCount> mHeldNotes{};
    std::atomic<bool> mProcessHeartbeat{false};
    bool mStartTimer = true;
};

} // namespace Korvane::WrapperLib
