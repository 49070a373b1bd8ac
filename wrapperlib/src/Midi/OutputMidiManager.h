#pragma once
// The plug-in instance's link to an external MIDI controller: the controller
// output configuration, the current controller with its output port, the
// parameters its actions watch and the messages those actions send through
// the item writers, and the sender thread that forwards the host's notes.
//
// The controller base also keeps here, by code, the controller models it
// browses with (definitions with their option word, port names and
// stand-alone settings); those stay beside the configuration read from the
// controllers file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "basictools/XmlTools.h"
#include "wrapperlib/Midi/MidiControllerDesc.h"
#include "wrapperlib/Midi/MidiOutputPort.h"
#include "wrapperlib/Midi/OutputMidiRing.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::JuceKorvaneLib {
class MidiAssignmentConfig;
}

namespace Korvane::WrapperLib {

// What the audio thread queues besides notes: a parameter value it saw.
struct OutputParameterPacket
{
    int32_t paramId = 0;
    int32_t reserved = 0;
    float value = 0.0f;
    int32_t extra = 0;  // channel of a note, note number of an aftertouch
};

// The stand-alone application's MIDI settings of a controller model.
struct StandaloneMidiSettings
{
    bool openAllInputs = false;
    bool openAllOutputs = false;
    bool enableMidiOutput = false;
    std::vector<std::string> midiInputs;
    std::vector<std::string> midiOutputs;
    std::vector<std::string> excludedMidiInputs;
    std::vector<std::string> excludedMidiOutputs;
};

struct MidiControllerDefinition
{
    std::string name;
    uint32_t options = 0;  // bit 0x200: warn when the port does not open
    std::vector<std::string> ports1;
    std::vector<std::string> ports2;
    StandaloneMidiSettings standalone;
};

class MidiOutputPort
{
public:
    // 0 free, 1 lockable, 2 locked.
    int32_t GetLockState() const { return mLockState; }
    void SetLockState(int32_t state) { mLockState = state; }
    bool Lock()
    {
        if (mLockState == 2)
            return false;
        mLockState = 2;
        return true;
    }
    void Unlock() { mLockState = 1; }

private:
    int32_t mLockState = 1;
};

class OutputMidiManager : public IParamListener, private juce::Timer
{
public:
    // Entries of each of the audio thread's two rings.
    static constexpr size_t kQueueCapacity = 512;
    // The change source of the parameter packets the sender thread hands on:
    // one that leads to no output.
    static constexpr int32_t kAudioPacketSource = 6;

    // What the manager asks of the controller that owns it. Every step does
    // nothing by default (a manager without a controller).
    class Host
    {
    public:
        virtual ~Host() = default;
        // The current value of a parameter; false when it is unknown.
        virtual bool GetCurrentParamValue(int32_t paramId, ParamValue& value)
        {
            return (void)paramId, (void)value, false;
        }
        // The parameter the user is editing right now, -1 for none.
        virtual int32_t GetEditedParamId() const { return -1; }
        // The slot preference that names the controller chosen last.
        virtual std::string GetControllerPreference() { return {}; }
        virtual void StoreControllerPreference(const std::string& name) { (void)name; }
        // The manager wants to hear changes of this parameter.
        virtual void ListenToParam(int32_t paramId) { (void)paramId; }
        // 0: no controller port is open.
        virtual void SetMidiPortLockState(int32_t state) { (void)state; }
        // The controller that was current is being left.
        virtual void ControllerLeft(const std::string& name) { (void)name; }
        // A controller became current (its port, if any, is open): the
        // preset browser and the keyboard integration follow it.
        virtual void ControllerChosen(const std::string& name) { (void)name; }
        // The port of the current controller opened.
        virtual void PortOpened(const std::string& name) { (void)name; }
        // A lock-state notification of the output library (any thread).
        virtual void PortNotification(int state) { (void)state; }
        // The output library is missing (the system's devices serve): the
        // host may tell the user that files are missing.
        virtual void ShowMissingFilesMessage() {}
    };

    // Sends an rpn or nrpn action (the writers of those two action types).
    using ParamNumberSender =
        std::function<void(bool nrpn, IMidiOutputPort&, const MidiControllerAction&, const ParamValue&)>;

    // Without a factory, the keyboard library's factory is bound, else JUCE's
    // devices are used. The sender thread runs unless startThread is false.
    explicit OutputMidiManager(Host* host = nullptr, std::unique_ptr<IMidiOutputPortFactory> factory = nullptr,
                               bool startThread = true);
    ~OutputMidiManager() override;
    OutputMidiManager(const OutputMidiManager&) = delete;
    OutputMidiManager& operator=(const OutputMidiManager&) = delete;

    // ------------------------------------------------ the primary table
    // A watched parameter changed. From another thread than the message
    // thread the change is posted to the message thread.
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override;
    // The controllers file (its rootnode element); false when it cannot be
    // read or declares no controller. Structural errors throw CException.
    virtual bool LoadMIDIControllers(const XmlNode* rootNode, const std::string& path,
                                     const std::function<int32_t(const std::string&)>& nameToId);
    virtual bool LoadMIDIControllers(const std::string& path, const std::function<int32_t(const std::string&)>& nameToId);
    virtual int32_t GetRpnValueMode() const { return 1; }
    // 0: a port was wanted and did not open, 1: a port is open, 2: no port
    // wanted or no device found.
    virtual int32_t SetCurrentController(const MidiControllerDesc& controller,
                                         const std::vector<std::string>& outputDevices, const std::string& inputName,
                                         const std::string& outputName);
    // Sender thread: the parameter packets go to ParamChangedNotification
    // with the audio thread's source (true when there was one); the note
    // words go out on the port.
    virtual bool DrainParameterOutputQueue();
    virtual void MIDIForward();
    virtual int32_t SetMidiOutput(const MidiControllerDesc& controller, const std::string& inputName,
                                  const std::string& outputName, int32_t deviceIndex);
    virtual void RunInitActions(const MidiControllerDesc& controller);
    virtual void RunOnCloseActions(const MidiControllerDesc& controller);
    virtual void ExecuteAction(const MidiControllerAction& action, const ParamValue& value);
    virtual bool CanSendAfterCcChange(const MidiControllerDesc& controller, const MidiControllerAction& action,
                                      int32_t paramId, int32_t source);
    virtual bool IsIgnoredChangeSource(int32_t source);

    // ------------------------------------------------ the configuration
    // The names a file declares, the default controller's first when wanted;
    // names of included files are never repeated. With the default wanted,
    // the names of the product file follow (empty path or absent: none),
    // again without repeats.
    static std::vector<std::string> ParseControllerNames(const std::string& path, bool includeDefault,
                                                         const std::string& productPath = {});
    // The product's own controllers file looked for after the includes
    // (empty: none).
    void SetProductControllersPath(std::string path) { mProductControllersPath = std::move(path); }
    // Counts the item names of a discrete parameter, for the configuration's
    // checks (unset: not checked).
    void SetItemCountLookup(std::function<int32_t(int32_t)> lookup) { mItemCount = std::move(lookup); }

    std::vector<MidiControllerDesc>& GetControllers() { return mControllers; }
    const StandaloneMidiSettings& GetStandaloneSettings() const { return mStandaloneSettings; }
    // The record of that name, else the empty record.
    MidiControllerDesc& FindController(const std::string& name);
    MidiControllerDesc& GetCurrentController() { return FindController(mCurrentControllerName); }
    const std::set<int32_t>& GetParamIdsWithActions() const { return mParamIdsWithActions; }
    // Every parameter of every controller's parameter actions joins the
    // watched ones; the host is asked to report their changes.
    void CollectParamIdsWithActions();
    // Adds the sent-by-action RPN and NRPN assignments of a controller's
    // configuration to the controller of that name.
    void AddMidiLearnRpnActions(const JuceKorvaneLib::MidiAssignmentConfig& config);
    // Selects the first connected controller, other than the current one,
    // that opens an output; false when there is none.
    bool PreselectConnectedController();
    // Control actions follow the MIDI-learn assignments of channel 0 (cc -1:
    // every control action); their takeover modes are set on config.
    void RebindControlActions(JuceKorvaneLib::MidiAssignmentConfig& config, int32_t cc);

    // ------------------------------------------------ selection and port
    // Message thread only (elsewhere false and nothing happens).
    bool SelectControllerByName(const std::string& name);
    bool SelectControllerByInputDevice(const std::string& deviceName);
    // The selection a load made away from the message thread, made now (on
    // the message thread); false when none waited.
    bool SelectPendingController();
    // The names of the configured controllers whose output devices are present.
    void GetConnectedControllers(std::vector<std::string>& names);
    // The system's MIDI output device names.
    virtual std::vector<std::string> GetAvailableOutputDevices() const;
    bool HasOpenPort();
    const std::string& GetInputName() const { return mInputName; }
    const std::string& GetOutputName() const { return mOutputName; }
    // Runs fn with the open port (null when none) while no other send uses it.
    void WithOpenPort(const std::function<void(IMidiOutputPort*)>& fn);
    // Puts a port in place of the open one (null: none) and hands the old
    // one back; no send is using the old port once this returns.
    std::unique_ptr<IMidiOutputPort> ExchangeOpenPort(std::unique_ptr<IMidiOutputPort> port);

    // ------------------------------------------------ actions
    // On close for every configured controller (the controller's end).
    void RunAllOnCloseActions();
    // The RPN output switch, read by the rpn and nrpn writers: while it is
    // set those actions send nothing. It is set when the manager is made and
    // stays set.
    bool IsRpnOutputMuted() const { return mRpnOutputMuted; }
    void SetParamNumberSender(ParamNumberSender sender) { mParamNumberSender = std::move(sender); }

    // Handles the changes posted from other threads (the message thread
    // calls it through its queue; tests call it).
    void DeliverPostedNotifications();

    // One tick of the send timer: queued sends leave (one per tick when the
    // controller sleeps between messages).
    void OnSendTimer();
    bool IsSendTimerRunning() const { return mTimerRunning; }
    size_t GetPendingSendCount() const { return mAsyncSends.size(); }
    // The steady clock in nanoseconds (tests drive their own).
    void SetClock(std::function<int64_t()> clock) { mClock = std::move(clock); }

    // ------------------------------------------------ audio thread
    // The producers: no lock, no allocation; a full ring refuses (false) and
    // is reported by the sender thread. Wake the sender after the pushes.
    bool AddParameterPacketOnAudioMidiOutputQueue(const OutputParameterPacket& packet) noexcept;
    // A note on, or off, on the channel, or on the part's channel (part - 1)
    // while linked in per-part mode.
    bool AddMidiNoteOnAudioMidiOutputQueue(int32_t note, int32_t velocity, bool isOn, int32_t part,
                                           int32_t channel) noexcept;
    bool SendAllNotesOffOnAudioMidiOutputQueue(int32_t channel) noexcept;
    // Wakes the sender thread; never blocks and never loses a wake-up.
    void WakeSender() noexcept;
    // Set while the hardware synthesizer is linked (any thread).
    void SetHardwareLinked(bool linked) noexcept { mHardwareLinked.store(linked, std::memory_order_relaxed); }
    bool IsHardwareLinked() const noexcept { return mHardwareLinked.load(std::memory_order_relaxed); }
    // The current controller's forward mode: 0 off, 1 notes, 2 per part
    // (set when a controller becomes current).
    void SetMidiForwardMode(int32_t mode) noexcept { mMidiForwardMode.store(mode, std::memory_order_relaxed); }
    int32_t GetMidiForwardMode() const noexcept { return mMidiForwardMode.load(std::memory_order_relaxed); }
    // The sender thread's body: at every wake-up, the two drains above, once
    // more for the stop's wake-up; an exception is logged and the loop goes on.
    void WaitAndSendQueueDataToOutput();
    // Starts the "OutputMidiMgr" thread when it is not running (the
    // constructor does unless told not to).
    void StartSenderThread();
    // Stops and joins it (the destructor does too). A derived manager whose
    // drains the thread runs stops it in its own destructor.
    void StopSenderThread();

    // The current controller's patch ids, copied when it became current;
    // the item writers send their low bytes.
    int32_t GetPatchIdSetValues() const { return mPatchIdSetValues; }
    int32_t GetPatchIdGlobal() const { return mPatchIdGlobal; }

    // ------------------------------------------------ code-given models
    std::vector<MidiControllerDefinition>& Definitions() { return mDefinitions; }
    // The definition of that name, or null.
    const MidiControllerDefinition* FindDefinition(const std::string& name) const;
    const MidiControllerDefinition* GetCurrentDefinition() const { return FindDefinition(mCurrentControllerName); }
    // The current definition's option word; 0 without one.
    uint32_t GetCurrentOptions() const;

    const std::string& GetCurrentControllerName() const { return mCurrentControllerName; }
    void SetCurrentControllerName(const std::string& name) { mCurrentControllerName = name; }
    const std::string& GetPortName(int which) const { return which == 0 ? mPort1 : mPort2; }
    void SetPortNames(std::string first, std::string second)
    {
        mPort1 = std::move(first);
        mPort2 = std::move(second);
    }
    // The names selected for the definition's two port lists (may be empty).
    const std::string& GetSelectedPortName(int which) const { return which == 0 ? mSelected1 : mSelected2; }
    MidiOutputPort* GetOutputPort() { return mHasPort ? &mPort : nullptr; }

    // Opens the output port of a controller: a configured controller of that
    // name becomes current with its device; otherwise a code-given model
    // gets its lock state. Message thread only.
    virtual bool OpenControllerPort(const std::string& name);
    // What the user is told about a port that would not open (the port
    // factory's text).
    virtual std::string DescribePortProblem(const std::string& portName) const;
    // Selects the definition whose name or port list matches the port name.
    bool TakeDefinitionForPort(const std::string& portName);
    const MidiControllerDefinition* MatchDefinitionForPort(const std::string& portName) const;
    void ReleaseDefinition(const std::string& name);
    // Sends the current values of the current controller's value, LED,
    // wide-value and property actions.
    void SendCurrentValues();

    int32_t GetValueSendCount() const { return mValueSends; }

    bool IsOnMessageThread() const;

private:
    void timerCallback() override { OnSendTimer(); }
    void StartSendTimer();
    void StopSendTimer();
    void HandleChange(MidiControllerDesc& controller, MidiControllerAction& action, int32_t paramId,
                      const ParamValue& value, int32_t source);
    void HandleNotification(int32_t paramId, const ParamValue& value, int32_t source);
    void ReplacePort(std::unique_ptr<IMidiOutputPort> port);
    int64_t Now() const;
    // Logs the pushes the full rings refused since the last report.
    void ReportDrops();

    // Held while the open port is used or replaced (spins, yielding).
    class PortGuard
    {
    public:
        explicit PortGuard(std::atomic<uint32_t>& flag) noexcept;
        ~PortGuard();
        PortGuard(const PortGuard&) = delete;
        PortGuard& operator=(const PortGuard&) = delete;

    private:
        std::atomic<uint32_t>& mFlag;
    };

    Host* mHost = nullptr;
    bool mRpnOutputMuted = false;
    std::unique_ptr<IMidiOutputPortFactory> mPortFactory;
    std::vector<MidiControllerDesc> mControllers;
    MidiControllerDesc mEmptyController;
    std::set<int32_t> mParamIdsWithActions;
    std::string mOpeningOutputName;
    std::string mInputName;
    std::string mOutputName;
    int32_t mPatchIdSetValues = 0;
    int32_t mPatchIdGlobal = 0;
    std::unordered_map<int32_t, ParamValue> mLastSentValues;
    std::vector<std::pair<int32_t, ParamValue>> mAsyncSends;
    StandaloneMidiSettings mStandaloneSettings;
    std::string mProductControllersPath;
    std::string mPendingSelection;
    std::function<int32_t(int32_t)> mItemCount;
    ParamNumberSender mParamNumberSender;
    std::function<int64_t()> mClock;
    bool mTimerRunning = false;
    std::thread::id mOwnerThread;

    // Changes from other threads, waiting for the message thread.
    struct PostedChange
    {
        int32_t paramId;
        ParamValue value;
        int32_t source;
    };
    std::mutex mPostedMutex;
    std::vector<PostedChange> mPosted;
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);

    std::vector<MidiControllerDefinition> mDefinitions;
    std::string mCurrentControllerName;
    std::string mPort1;
    std::string mPort2;
    std::string mSelected1;
    std::string mSelected2;
    MidiOutputPort mPort;
    bool mHasPort = false;
    int32_t mValueSends = 0;

    // The audio thread's rings, the sender thread and what they share. The
    // destructor stops the thread before anything else goes.
    OutputMidiRing<OutputParameterPacket, kQueueCapacity> mParameterOutputQueue;
    OutputMidiRing<uint32_t, kQueueCapacity> mMidiNotesOutputQueue;
    std::atomic<bool> mHardwareLinked{false};
    std::atomic<int32_t> mMidiForwardMode{0};
    std::thread mSenderThread;
    std::atomic<bool> mQuit{false};
    // The wake-up word: the thread sleeps on it only while it is 0, so a
    // wake-up given between its check and its sleep is never lost.
    std::atomic<uint32_t> mWake{0};
    std::atomic<uint32_t> mPortLock{0};
    // Pushes refused for a full ring, counted on the audio thread and
    // reported by the sender thread (the audio thread never logs).
    std::atomic<uint32_t> mDroppedPackets{0};
    std::atomic<uint32_t> mDroppedNotes{0};
    std::unique_ptr<IMidiOutputPort> mOpenPort;
};

} // namespace Korvane::WrapperLib
