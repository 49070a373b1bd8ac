/*
 * Turns parameter changes and audio-thread notes into MIDI for the selected hardware controller,
 * sent through one open output port. Parameter changes are brought to the message thread, matched
 * against the current controller's actions and queued in mAsyncSends, which the send timer empties
 * through ExecuteAction. Notes take a shorter way: they are packed into a ring that the sender
 * thread pops and writes straight to the port. Both ways share mOpenPort under mPortLock, while
 * the controller records, queued sends and last sent values have no lock. Changing the controller
 * sends the old one's closing actions before its port goes, and the new one's init actions once
 * its port is open.
 */
#include "wrapperlib/Midi/OutputMidiManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include <juce_audio_devices/juce_audio_devices.h>

#include "basictools/Log.h"
#include "basictools/SystemTools.h"
#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/ControllerOutputConfig.h"
#include "wrapperlib/Midi/JuceMidiOutputPort.h"

namespace Korvane::WrapperLib {

namespace {

// 50 ms in the nanoseconds that Now() returns; a clock set through mClock has to use the same
// unit.
constexpr int64_t kCcEchoGuardNs = 50'000'000;
// Origins that travel with a parameter change as its source argument. HandleChange picks the
// transmit flag of an action by them.
constexpr int32_t kSourceMidiCC = 5;
constexpr int32_t kSourceAudioPacket = 6;
constexpr int32_t kSourceRpn = 12;

// Only a controller that opens an output port needs the system's devices.
bool OpensOutput(const MidiControllerDesc& c) { return c.mOpenOutput && !c.mOutputNames.empty(); }

// The device name has to contain the configured name, not the other way round: "Pad Pro MIDI 1"
// matches "Pad Pro" with substr and fails without it. With substr an empty configured name matches
// every device.
bool NameMatches(const std::string& device, const std::string& name, bool substr)
{
    return substr ? device.find(name) != std::string::npos : device == name;
}

// The pointer leaves without a length, so the entries of the name table have to be
// null-terminated.
const char* TypeName(size_t type) { return type < kMidiActionTypeNames.size() ? kMidiActionTypeNames[type].data() : "?"; }

std::string DescribeValue(const ParamValue& value)
{
    if (value.IsData())
        return "data";
    // Just fits the longest finite float: a sign, 39 digits, the point, 6 decimals and the
    // terminating null make 48.
    char text[48];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value.GetFloat()));
    return text;
}

} // namespace

// The constructing thread is remembered because IsOnMessageThread falls back on it when JUCE has
// no message manager. The host may be null, so its uses are guarded.
OutputMidiManager::OutputMidiManager(Host* host, std::unique_ptr<IMidiOutputPortFactory> factory, bool startThread)
    : mHost(host), mPortFactory(std::move(factory)), mOwnerThread(std::this_thread::get_id())
{
    mRpnOutputMuted = true;
    if (!mPortFactory)
    {
        std::string failure;
        // The callback captures the host pointer alone and not the manager, so the host has to
        // stay alive as long as the factory can report port states.
        Host* h = mHost;
        mPortFactory = CreateMidiOutputPortFactory(
            [h](int state) {
                if (h != nullptr)
                    h->PortNotification(state);
            },
            failure);
        // Without the maker's MIDI library the system's devices serve; the
        // user is told that part of the installation is missing.
        if (!failure.empty())
        {
            LogError("midi", "unomidiout.dll not found !");
            if (mHost != nullptr)
                mHost->ShowMissingFilesMessage();
        }
    }
    // Comes last, once the port factory is in place. Without the thread the rings stay full until
    // StartSenderThread or the two draining methods are called.
    if (startThread)
        StartSenderThread();
}

OutputMidiManager::~OutputMidiManager()
{
    // No change reaches the manager while it goes away.
    StopListening();
    StopSenderThread();
    // The port handed back is a temporary that dies at the end of this statement, so it is gone
    // before the factory that made it is released.
    ExchangeOpenPort(nullptr);
    mPortFactory.reset();
    StopSendTimer();
}

// ------------------------------------------------ the audio thread's rings

OutputMidiManager::PortGuard::PortGuard(std::atomic<uint32_t>& flag) noexcept : mFlag(flag)
{
    // A spin lock: the thread that reads back 0 owns the port. The acquire here pairs with the
    // release in the destructor, so the new owner sees what the previous one did to the port.
    while (mFlag.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

OutputMidiManager::PortGuard::~PortGuard() { mFlag.store(0, std::memory_order_release); }

void OutputMidiManager::StartSenderThread()
{
    if (mSenderThread.joinable())
        return;
    // An earlier stop leaves the flag set; if it stayed set, the new thread would end after its
    // first wake-up.
    mQuit.store(false);
    mSenderThread = std::thread([this] { WaitAndSendQueueDataToOutput(); });
}

void OutputMidiManager::StopSenderThread()
{
    if (!mSenderThread.joinable())
        return;
    // The quit flag has to be set before the wake-up. The loop reads it after waking, and in the
    // other order it could read false, go back to sleep and leave the join waiting forever.
    mQuit.store(true);
    mWake.store(1, std::memory_order_release);
    mWake.notify_one();
    mSenderThread.join();
}

// A full ring costs the packet, which is counted here and logged later by ReportDrops, so the
// audio thread does no logging. Pushing doesn't wake the sender thread; that takes a call of
// WakeSender.
bool OutputMidiManager::AddParameterPacketOnAudioMidiOutputQueue(const OutputParameterPacket& packet) noexcept
{
    if (mParameterOutputQueue.Push(packet))
        return true;
    mDroppedPackets.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool OutputMidiManager::AddMidiNoteOnAudioMidiOutputQueue(int32_t note, int32_t velocity, bool isOn, int32_t part,
                                                          int32_t channel) noexcept
{
    // In forward mode 2 with linked hardware the channel follows the part, counted from 1: part 1
    // goes to channel 0 and part 17 wraps round to channel 0 again.
    const bool perPart = IsHardwareLinked() && GetMidiForwardMode() == 2;
    const uint32_t ch = static_cast<uint32_t>(perPart ? part - 1 : channel) & 0x0F;
    // Status in the low byte, then note, then velocity. Note 60 on at velocity 100 on channel 2
    // gives 0x92, 0x3C and 0x64, packed as 0x643C92. MIDIForward takes the word apart in the same
    // order.
    const uint32_t word = ((isOn ? 0x90u : 0x80u) + ch) | ((static_cast<uint32_t>(note) & 0x7F) << 8) |
                          ((static_cast<uint32_t>(velocity) & 0x7F) << 16);
    if (mMidiNotesOutputQueue.Push(word))
        return true;
    mDroppedNotes.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool OutputMidiManager::SendAllNotesOffOnAudioMidiOutputQueue(int32_t channel) noexcept
{
    // Control change 123 with value 0, the standard all-notes-off; channel 2 gives 0x7BB2. It uses
    // the note ring so that it stays behind the notes queued before it.
    const uint32_t word = (0xB0u + (static_cast<uint32_t>(channel) & 0x0F)) | (0x7Bu << 8);
    if (mMidiNotesOutputQueue.Push(word))
        return true;
    mDroppedNotes.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// Several calls before the sender runs merge into one wake-up. That is enough, because a pass pops
// until both rings are empty.
void OutputMidiManager::WakeSender() noexcept
{
    mWake.store(1, std::memory_order_release);
    mWake.notify_one();
}

std::unique_ptr<IMidiOutputPort> OutputMidiManager::ExchangeOpenPort(std::unique_ptr<IMidiOutputPort> port)
{
    PortGuard guard(mPortLock);
    // After the swap the parameter holds the old port, which the caller destroys outside the lock.
    // A slow close therefore doesn't keep the sender thread spinning.
    mOpenPort.swap(port);
    return port;
}

// The answer can be outdated as soon as the lock is released, so code that goes on to send tests
// the pointer again inside WithOpenPort.
bool OutputMidiManager::HasOpenPort()
{
    PortGuard guard(mPortLock);
    return mOpenPort != nullptr;
}

// Runs fn with the lock held and passes null when no port is open. The lock isn't recursive: if fn
// called HasOpenPort, ExchangeOpenPort or WithOpenPort, the thread would wait for itself forever.
void OutputMidiManager::WithOpenPort(const std::function<void(IMidiOutputPort*)>& fn)
{
    PortGuard guard(mPortLock);
    fn(mOpenPort.get());
}

void OutputMidiManager::ReportDrops()
{
    // One line per batch of refusals, with their number when there were more.
    const auto report = [](std::atomic<uint32_t>& dropped, const char* text) {
        // Reading and resetting in one step loses no refusal that is counted by the audio thread
        // in between.
        const uint32_t n = dropped.exchange(0, std::memory_order_relaxed);
        if (n == 1)
            LogError("parameters", text);
        else if (n > 1)
            LogError("parameters", std::string(text) + " (" + std::to_string(n) + " times)");
    };
    report(mDroppedPackets, "No more space available in the parameter outputqueue");
    report(mDroppedNotes, "No more space available in the midi notes outputqueue");
}

// Hands the queued packets to ParamChangedNotification in the order they were pushed and tells
// whether there was at least one.
bool OutputMidiManager::DrainParameterOutputQueue()
{
    ReportDrops();
    bool any = false;
    OutputParameterPacket packet;
    while (mParameterOutputQueue.Pop(packet))
    {
        any = true;
        ParamChangedNotification(static_cast<uint32_t>(packet.paramId), ParamValue(packet.value), kAudioPacketSource);
    }
    return any;
}

void OutputMidiManager::MIDIForward()
{
    ReportDrops();
    uint32_t word = 0;
    while (mMidiNotesOutputQueue.Pop(word))
    {
        // Taken anew for each message, so a controller change can get in between two notes instead
        // of waiting for the whole ring.
        PortGuard guard(mPortLock);
        if (mOpenPort == nullptr)
        {
            // The word is already popped and is dropped here. Notes therefore don't pile up
            // without a port and sound late on the next one opened.
            LogError("midi", "Cannot send midi message. Output port seems closed.");
            continue;
        }
        const juce::MidiMessage message(static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0x7F),
                                        static_cast<int>((word >> 16) & 0x7F), 0.0);
        CLog& log = CLog::GetInstance();
        // Tested before the text is built, which spares the string work for each note while debug
        // logging is off.
        if (log.IsEnabled("midi", kLogDebug))
            log.Write("midi", kLogDebug, "[MIDIForward] Send " + message.getDescription().toStdString());
        mOpenPort->SendMessageLogged(message);
    }
}

void OutputMidiManager::WaitAndSendQueueDataToOutput()
{
    // The name only helps in debugging, so a failure to set it must not end the thread.
    try
    {
        SetCurrentThreadName("OutputMidiMgr");
    }
    catch (...)
    {
    }
    for (;;)
    {
        mWake.wait(0, std::memory_order_acquire);
        // Cleared before the rings are emptied. A wake-up that arrives during the pass sets it
        // again and brings another pass; clearing it afterwards could leave a fresh note lying
        // until the next wake-up.
        mWake.exchange(0, std::memory_order_acq_rel);
        // The stop's own wake-up still empties the rings: what was queued
        // before the stop (an all-notes-off) goes out on the port, which is
        // released only once this thread has ended.
        const bool quitting = mQuit.load();
        try
        {
            DrainParameterOutputQueue();
            MIDIForward();
        }
        catch (...)
        {
            // The exception ends this pass but not the thread, which goes back to waiting unless
            // it is quitting. What is left in the rings is taken up by the next pass.
            LogError("message", "OutputMidiManager::WaitAndSendQueueDataToOutput working quit unexpectedly");
        }
        if (quitting)
            break;
    }
}

// Measured on the steady clock, so that setting the system time can't stretch or shorten the echo
// guard. A clock given through mClock takes its place.
int64_t OutputMidiManager::Now() const
{
    if (mClock)
        return mClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool OutputMidiManager::IsOnMessageThread() const
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        return mm->isThisTheMessageThread();
    return std::this_thread::get_id() == mOwnerThread;
}

// ------------------------------------------------------------ configuration

bool OutputMidiManager::LoadMIDIControllers(const std::string& path,
                                            const std::function<int32_t(const std::string&)>& nameToId)
{
    // The document and its text stay in scope here until the other overload has finished reading
    // the nodes.
    std::unique_ptr<XmlDoc> doc;
    std::string text;
    const XmlNode* root = LoadXmlRootNode(path, doc, text);
    return LoadMIDIControllers(root, path, nameToId);
}

bool OutputMidiManager::LoadMIDIControllers(const XmlNode* rootNode, const std::string& path,
                                            const std::function<int32_t(const std::string&)>& nameToId)
{
    // The old state goes before the new document is read, so a failed read leaves no controllers
    // and no open port. The old controller's on-close actions are not run here; a caller who wants
    // them sent has to run them first.
    mControllers.clear();
    ReplacePort(nullptr);
    mCurrentControllerName.clear();
    ControllerParamLookup params;
    params.nameToId = nameToId;
    params.itemCount = mItemCount;
    std::string defaultName;
    if (!ReadControllerDocument(rootNode, path, mProductControllersPath, params, mControllers, mStandaloneSettings,
                                defaultName))
        return false;
    const auto found = std::find_if(mControllers.begin(), mControllers.end(),
                                    [&](const MidiControllerDesc& c) { return c.mName == defaultName; });
    // A default without a record gets an empty one, so that selecting it finds a record of that
    // name and not the shared mEmptyController.
    if (found == mControllers.end())
    {
        MidiControllerDesc empty;
        empty.mName = defaultName;
        mControllers.push_back(std::move(empty));
    }
    std::string selected = defaultName;
    // The stored preference wins over the document's default; an empty preference leaves the
    // default in place.
    if (mHost != nullptr)
        if (std::string preferred = mHost->GetControllerPreference(); !preferred.empty())
            selected = std::move(preferred);
    // Away from the message thread the selection waits for it.
    mPendingSelection = IsOnMessageThread() ? std::string() : selected;
    // Off the message thread this returns at once and changes nothing, and SelectPendingController
    // makes the choice later. The result is ignored: loading succeeds even if the device can't be
    // opened.
    SelectControllerByName(selected);
    return true;
}

bool OutputMidiManager::SelectPendingController()
{
    if (mPendingSelection.empty() || !IsOnMessageThread())
        return false;
    const std::string name = std::move(mPendingSelection);
    // A moved-from string has no guaranteed content, so it is emptied explicitly. This happens
    // before the selection, so a selection that fails isn't tried again by the next call.
    mPendingSelection.clear();
    return SelectControllerByName(name);
}

// The first record of the name wins. An unknown name yields mEmptyController instead of null, and
// callers that must tell the two apart compare addresses. The reference holds until mControllers
// is changed.
MidiControllerDesc& OutputMidiManager::FindController(const std::string& name)
{
    for (MidiControllerDesc& c : mControllers)
        if (c.mName == name)
            return c;
    return mEmptyController;
}

void OutputMidiManager::CollectParamIdsWithActions()
{
    for (const MidiControllerDesc& c : mControllers)
        for (const auto& [id, action] : c.mParamActions)
            if (id != -1 && mParamIdsWithActions.insert(id).second && mHost != nullptr)
                mHost->ListenToParam(id);
}

void OutputMidiManager::AddMidiLearnRpnActions(const JuceKorvaneLib::MidiAssignmentConfig& config)
{
    // The configuration is the one of the controller of its name (the last
    // record of that name).
    const std::string name(config.GetName());
    for (auto c = mControllers.rbegin(); c != mControllers.rend(); ++c)
        if (c->mName == name)
        {
            // The namespace is needed: inside this method the plain name would find the member
            // function and hide the free one.
            WrapperLib::AddMidiLearnRpnActions(*c, config, false);
            WrapperLib::AddMidiLearnRpnActions(*c, config, true);
            return;
        }
}

bool OutputMidiManager::PreselectConnectedController()
{
    // Only a controller that opens its output is preselected: without one the
    // system's devices are not listed.
    if (std::none_of(mControllers.begin(), mControllers.end(), OpensOutput))
        return false;
    std::vector<std::string> connected;
    GetConnectedControllers(connected);
    for (const std::string& name : connected)
    {
        if (name == mCurrentControllerName)
            continue;
        // The connected list is built without looking at mOpenOutput, so that is tested here. The
        // first candidate is final: if its port fails to open, no other controller is tried.
        if (OpensOutput(FindController(name)))
            return SelectControllerByName(name);
    }
    return false;
}

// Brings the controller's control actions in line with the learned assignments, for one control
// number or, with -1, for all of them.
void OutputMidiManager::RebindControlActions(JuceKorvaneLib::MidiAssignmentConfig& config, int32_t cc)
{
    MidiControllerDesc& controller = GetCurrentController();
    if (&controller == &mEmptyController)
        return;
    for (auto& [number, action] : controller.mControlActions)
    {
        if (cc != -1 && number != cc)
            continue;
        const JuceKorvaneLib::MidiAssignmentInfo info = config.GetCCAssignment(number, 0);
        if (!info.assigned)
        {
            // The action stays in the map without a parameter, so a later assignment of the same
            // number can bind it again.
            action.mParamId = -1;
            for (int32_t ch = 0; ch < 16; ++ch)
                config.SetTakeoverMode(number, ch, 0);
            continue;
        }
        action.mParamId = info.paramId;
        for (int32_t ch = 0; ch < 16; ++ch)
            config.SetTakeoverMode(number, ch, 4);
        // A newly bound parameter has to be listened to, or its changes wouldn't be reported. Ids
        // already in the set are not registered twice.
        if (mParamIdsWithActions.insert(info.paramId).second && mHost != nullptr)
            mHost->ListenToParam(info.paramId);
    }
}

// ------------------------------------------------------------ selection

std::vector<std::string> OutputMidiManager::GetAvailableOutputDevices() const
{
    return ListSystemMidiOutputs();
}

bool OutputMidiManager::SelectControllerByName(const std::string& name)
{
    if (!IsOnMessageThread())
        return false;
    // A controller without an output port is chosen without opening the
    // system's MIDI (the sequencer on Linux).
    const MidiControllerDesc& controller = FindController(name);
    // Result 2, a controller chosen without a port, counts as success as well; a failed open gives
    // false. Callers that need a port ask HasOpenPort too, as OpenControllerPort does.
    return SetCurrentController(controller,
                                OpensOutput(controller) ? GetAvailableOutputDevices() : std::vector<std::string>(), {},
                                {}) != 0;
}

// Finds the first controller whose input name fits the device and works out the output that
// belongs to it. Input and output names are paired by their index in the two lists.
bool OutputMidiManager::SelectControllerByInputDevice(const std::string& deviceName)
{
    const std::vector<std::string> devices = GetAvailableOutputDevices();
    for (const MidiControllerDesc& c : mControllers)
        for (size_t i = 0; i < c.mInputNames.size(); ++i)
        {
            if (!NameMatches(deviceName, c.mInputNames[i], c.mSubstr))
                continue;
            // The device's own name is the fallback when there is no paired output name or, with
            // substr, no system output containing it. With input "Pad In" paired to output "Pad
            // Out" and exact names, the device "Pad In" leads to "Pad Out".
            std::string output = deviceName;
            if (!c.mSubstr)
                output = i < c.mOutputNames.size() ? c.mOutputNames[i] : deviceName;
            else if (i < c.mOutputNames.size())
            {
                const auto d = std::find_if(devices.begin(), devices.end(), [&](const std::string& name) {
                    return name.find(c.mOutputNames[i]) != std::string::npos;
                });
                if (d != devices.end())
                    output = *d;
            }
            return SetCurrentController(c, devices, deviceName, output) != 0;
        }
    return false;
}

// Returns 0 when the device failed to open, 1 when its port is open, and 2 when the controller
// opens no port or no device fits.
int32_t OutputMidiManager::SetCurrentController(const MidiControllerDesc& controllerIn,
                                                const std::vector<std::string>& outputDevices,
                                                const std::string& inputNameIn, const std::string& outputNameIn)
{
    // The caller's record may be one the actions below change: keep a copy.
    const MidiControllerDesc controller = controllerIn;
    CLog::Log("midi", kLogNotice, "OutputMidiManager::SetCurrentController ", controller.mName);
    std::string inputName = inputNameIn;
    std::string outputName = outputNameIn;
    // Choosing the open controller again keeps its present devices if the output is still listed.
    // A new search by name could end at another device when several match.
    if (HasOpenPort() && controller.mName == mCurrentControllerName && inputName.empty() && outputName.empty() &&
        std::find(outputDevices.begin(), outputDevices.end(), mOutputName) != outputDevices.end())
    {
        inputName = mInputName;
        outputName = mOutputName;
    }
    const std::string left = mCurrentControllerName;
    // Has to come before the name and the port change, because ExecuteAction sends to whatever
    // port is open at that moment.
    RunOnCloseActions(FindController(left));
    if (mHost != nullptr)
        mHost->ControllerLeft(left);
    // Sends what the closing actions have queued. A controller that sleeps between messages gets
    // one more value at most; the rest is dropped below, as it belongs to the old device.
    OnSendTimer();
    StopSendTimer();
    mAsyncSends.clear();
    // The next device hasn't received any of these values, so they must not hold back sends marked
    // mOnlyIfChanged.
    mLastSentValues.clear();

    mCurrentControllerName = controller.mName;
    SetMidiForwardMode(controller.mMidiForward);
    mInputName.clear();
    mOutputName.clear();
    // The old port closes before the new one opens, since both may be the same device and some
    // systems let a MIDI port be opened once only.
    ReplacePort(nullptr);
    mPatchIdGlobal = controller.mPatchIdGlobal;
    mPatchIdSetValues = controller.mPatchIdSetValues;

    int32_t result = 2;
    if (controller.mOpenOutput && !controller.mOutputNames.empty())
    {
        int32_t index = -1;
        // A given output name has to match a listed device exactly. If it doesn't, the index stays
        // -1 and SetMidiOutput opens nothing.
        if (!outputName.empty())
        {
            const auto d = std::find(outputDevices.begin(), outputDevices.end(), outputName);
            index = d == outputDevices.end() ? -1 : static_cast<int32_t>(d - outputDevices.begin());
        }
        else
            for (size_t k = 0; k < outputDevices.size(); ++k)
            {
                // The search doesn't stop at a match, so the last fitting device wins: with "Pad
                // 1" and "Pad 2" listed and "Pad" as a substring, index 1 is opened. The input
                // name is looked for in the same list.
                const std::string& device = outputDevices[k];
                CLog::Log("midi", kLogNotice, "OutputMidiManager::SetCurrentController Device found: ", device);
                for (size_t i = 0; i < controller.mOutputNames.size(); ++i)
                {
                    if (NameMatches(device, controller.mOutputNames[i], controller.mSubstr))
                    {
                        outputName = device;
                        index = static_cast<int32_t>(k);
                    }
                    if (i < controller.mInputNames.size() &&
                        NameMatches(device, controller.mInputNames[i], controller.mSubstr))
                        inputName = device;
                }
            }
        mOpeningOutputName = outputName;
        result = SetMidiOutput(FindController(controller.mName), inputName, outputName, index);
    }
    if (mHost != nullptr)
    {
        // Stored whatever the result, so the choice is kept while the device is unplugged.
        mHost->StoreControllerPreference(controller.mName);
        mHost->ControllerChosen(controller.mName);
    }
    return result;
}

int32_t OutputMidiManager::SetMidiOutput(const MidiControllerDesc& controller, const std::string& inputName,
                                         const std::string& outputName, int32_t deviceIndex)
{
    if (deviceIndex < 0)
    {
        if (mHost != nullptr)
            mHost->SetMidiPortLockState(0);
        return 2;
    }
    // Unlocks a port that is still open before it is replaced. Coming from SetCurrentController
    // there is none left by now.
    WithOpenPort([](IMidiOutputPort* port) {
        if (port != nullptr)
            port->UnlockPort();
    });
    mInputName = inputName;
    mOutputName = outputName;
    ReplacePort(mPortFactory ? mPortFactory->OpenPort(deviceIndex) : nullptr);
    if (!HasOpenPort())
    {
        CLog::Log("midi", kLogError, "OutputMidiManager::SetMidiOutput ", outputName, " Failed to open device");
        return 0;
    }
    CLog::Log("midi", kLogNotice, "OutputMidiManager::SetMidiOutput ", outputName, " open device");
    // Only possible once the port is in place, as ExecuteAction does nothing without one. The host
    // hears of the port after the init messages have been handled.
    RunInitActions(controller);
    if (mHost != nullptr)
        mHost->PortOpened(controller.mName);
    return 1;
}

void OutputMidiManager::ReplacePort(std::unique_ptr<IMidiOutputPort> port)
{
    // The old port is handed back once no send uses it, and only then deleted.
    std::unique_ptr<IMidiOutputPort> old = ExchangeOpenPort(std::move(port));
    old.reset();
}

// Appends a name for each matching pair of output name and device, so a controller can appear more
// than once. The list passed in isn't cleared.
void OutputMidiManager::GetConnectedControllers(std::vector<std::string>& names)
{
    const std::vector<std::string> devices = GetAvailableOutputDevices();
    for (const std::string& d : devices)
        CLog::Log("midi", kLogNotice, "Device found : ", d);
    for (const MidiControllerDesc& c : mControllers)
        for (const std::string& output : c.mOutputNames)
            for (const std::string& d : devices)
                if (NameMatches(d, output, c.mSubstr))
                    names.push_back(c.mName);
}

// ------------------------------------------------------------ actions

void OutputMidiManager::RunInitActions(const MidiControllerDesc& controller)
{
    // Runs on a copy, so an action that changes the controller's record can't disturb the loop.
    // Init actions get the value 1 and on-close actions 0.
    const std::vector<MidiControllerAction> actions = controller.mInitActions;
    for (const MidiControllerAction& a : actions)
        ExecuteAction(a, ParamValue(1.0f));
}

void OutputMidiManager::RunOnCloseActions(const MidiControllerDesc& controller)
{
    // Values still waiting go out first; sent later they would overwrite the state that the
    // closing actions set.
    OnSendTimer();
    const std::vector<MidiControllerAction> actions = controller.mOnCloseActions;
    for (const MidiControllerAction& a : actions)
        ExecuteAction(a, ParamValue(0.0f));
}

// The actions of all records go to the one port open now, whichever controller it was opened for.
void OutputMidiManager::RunAllOnCloseActions()
{
    for (size_t i = 0; i < mControllers.size(); ++i)
        RunOnCloseActions(mControllers[i]);
}

// Sends one action to the open port: the current values as a whole, an RPN or NRPN through
// mParamNumberSender if that is set, and otherwise the writer found for the type and protocol
// version. Without a port, or with an unknown version or type, it returns and records nothing.
void OutputMidiManager::ExecuteAction(const MidiControllerAction& action, const ParamValue& value)
{
    if (!HasOpenPort())
        return;
    if (action.mVersion < 1 || action.mVersion > 3)
    {
        CLog::Log("midi", kLogError, "OutputMidiManager: Unknown protocol version '", action.mVersion, "'");
        return;
    }
    if (action.mType >= kMidiActionTypeNames.size())
    {
        LogError("midi", "OutputMidiManager: Unknown action");
        return;
    }
    // Copied before sending, so the recorded value doesn't depend on what the actions below do to
    // the caller's object.
    const ParamValue recorded = value;
    // Called outside WithOpenPort, because it comes back to ExecuteAction for single values and
    // would wait forever for a lock already held.
    if (action.mType == kActionSendCurrentValues)
        SendCurrentValues();
    else if ((action.mType == kActionRpn || action.mType == kActionNrpn) && mParamNumberSender)
    {
        const bool nrpn = action.mType == kActionNrpn;
        WithOpenPort([&](IMidiOutputPort* port) {
            if (port == nullptr)
                return;
            try
            {
                mParamNumberSender(nrpn, *port, action, value);
            }
            catch (const std::exception& e)
            {
                CLog::Log("midi", kLogError, "OutputMidiManager: the ", TypeName(action.mType), " action failed: ",
                          e.what());
            }
        });
    }
    else if (ControllerItemWriter writer = FindControllerItemWriter(action.mType, action.mVersion))
    {
        WithOpenPort([&](IMidiOutputPort* port) {
            if (port != nullptr)
                RunControllerItemWriter(writer, *port, action, value, *this);
        });
    }
    else
        CLog::Log("midi", kLogError, "OutputMidiManager: No action ", TypeName(action.mType), " for protocol version ",
                  action.mVersion);
    // OnSendTimer compares against this for actions marked mOnlyIfChanged.
    mLastSentValues[action.mParamId] = recorded;
}

bool OutputMidiManager::CanSendAfterCcChange(const MidiControllerDesc&, const MidiControllerAction& action, int32_t,
                                             int32_t)
{
    // Keeps a value that came from the device from being echoed to it at once. With a control
    // change at 0 ms, a change at 30 ms is held back and one at 51 ms passes. What is held back is
    // dropped, not delayed.
    return Now() - action.mLastCcChangeTime > kCcEchoGuardNs;
}

bool OutputMidiManager::IsIgnoredChangeSource(int32_t source)
{
    if (source == 0 || source == kSourceAudioPacket)
        return true;
    // While the host reports an edited parameter, changes of all parameters are ignored, not just
    // those of the edited one.
    return mHost != nullptr && mHost->GetEditedParamId() != -1;
}

void OutputMidiManager::SendCurrentValues()
{
    ++mValueSends;
    MidiControllerDesc& controller = GetCurrentController();
    // The action that requests the current values isn't among these types, which keeps
    // ExecuteAction from coming back here through that branch.
    auto wanted = [](const MidiControllerAction& a) {
        return a.mParamId != -1 && (a.mType == kActionSetValue || a.mType == kActionSetLed ||
                                   a.mType == kActionSetValueWide || a.mType == kActionSetProperty);
    };
    // Collected first and sent after both loops, so sending can't disturb the maps while they are
    // being walked.
    std::vector<std::pair<MidiControllerAction, ParamValue>> now;
    auto take = [&](const MidiControllerAction& a) {
        if (!wanted(a) || mHost == nullptr)
            return;
        ParamValue value;
        if (!mHost->GetCurrentParamValue(a.mParamId, value))
            return;
        // Such a controller can't take a burst: its values join the timer's queue and leave one
        // per tick.
        if (controller.mSleepBetweenMessages)
            mAsyncSends.emplace_back(a.mParamId, value);
        else
            now.emplace_back(a, value);
    };
    for (const auto& [id, a] : controller.mParamActions)
        take(a);
    for (const auto& [number, a] : controller.mControlActions)
        take(a);
    for (const auto& [a, value] : now)
        ExecuteAction(a, value);
    if (controller.mSleepBetweenMessages)
    {
        StopSendTimer();
        StartSendTimer();
    }
}

// ------------------------------------------------------------ parameter path

void OutputMidiManager::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    // The audio thread's own packets lead to no output: not even posted.
    if (source == 0 || source == kSourceAudioPacket)
        return;
    if (IsOnMessageThread())
    {
        // Changes posted earlier by other threads are handled first, so an older value can't
        // arrive after this one and replace it.
        DeliverPostedNotifications();
        HandleNotification(static_cast<int32_t>(id), value, source);
        return;
    }
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mPostedMutex);
        // Only the change that finds the list empty posts a callback; later ones are taken along.
        // Three changes before the callback runs cost one message.
        first = mPosted.empty();
        mPosted.push_back({static_cast<int32_t>(id), value, source});
    }
    if (!first)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;  // delivered by the next call on the message thread
    // The callback can run after the manager is gone. The weak pointer expires with mAlive, and
    // the manager is touched only while it is still valid.
    std::weak_ptr<int> alive = mAlive;
    juce::MessageManager::callAsync([this, alive] {
        if (!alive.expired())
            DeliverPostedNotifications();
    });
}

void OutputMidiManager::DeliverPostedNotifications()
{
    std::vector<PostedChange> posted;
    {
        // The lock is held just for the swap. Handling sends MIDI and may take long, and threads
        // that post changes must not wait for it.
        std::lock_guard<std::mutex> lock(mPostedMutex);
        posted.swap(mPosted);
    }
    for (const PostedChange& p : posted)
        HandleNotification(p.paramId, p.value, p.source);
}

void OutputMidiManager::HandleNotification(int32_t paramId, const ParamValue& value, int32_t source)
{
    try
    {
        if (IsIgnoredChangeSource(source) || !HasOpenPort())
            return;
        MidiControllerDesc& controller = GetCurrentController();
        if (auto it = controller.mParamActions.find(paramId); it != controller.mParamActions.end())
            HandleChange(controller, it->second, paramId, value, source);
        // A parameter may have both an action of its own and a control bound to it, and then both
        // are handled. Of several bound controls the first in the map is used.
        for (auto& [number, action] : controller.mControlActions)
            if (action.mParamId == paramId)
            {
                HandleChange(controller, action, paramId, value, source);
                break;
            }
    }
    catch (const std::exception& e)
    {
        CLog::Log("midi", kLogError, "OutputMidiManager: a parameter change could not be handled: ", e.what());
    }
}

// Decides by the source whether a change is sent, just remembered or ignored. Sends are queued for
// the timer here, not made directly.
void OutputMidiManager::HandleChange(MidiControllerDesc& controller, MidiControllerAction& action, int32_t paramId,
                                     const ParamValue& value, int32_t source)
{
    bool send = false;
    if (source == kSourceMidiCC)
    {
        send = action.mTransmitFromCc;
        // Starts the echo guard that CanSendAfterCcChange checks for later changes from other
        // sources.
        if (!send)
            action.mLastCcChangeTime = Now();
    }
    else if (source == kSourceRpn)
        send = action.mTransmitFromRpn;
    else if (action.mTransmitFromOther)
        send = true;
    else
        return;

    if (!send)
    {
        // Remembered as if sent, since the value came in by MIDI. An older value still queued for
        // an async action is removed, or it would follow and set the device back.
        mLastSentValues[paramId] = value;
        if (action.mAsync)
            mAsyncSends.erase(std::remove_if(mAsyncSends.begin(), mAsyncSends.end(),
                                             [paramId](const auto& e) { return e.first == paramId; }),
                              mAsyncSends.end());
        return;
    }
    if (!CanSendAfterCcChange(controller, action, paramId, source))
        return;
    // An async action keeps one queued entry per parameter, and the latest value wins: 0.2, 0.3
    // and 0.4 within one tick send 0.4 alone. Other actions queue all three.
    auto queued = action.mAsync ? std::find_if(mAsyncSends.begin(), mAsyncSends.end(),
                                               [paramId](const auto& e) { return e.first == paramId; })
                                : mAsyncSends.end();
    if (queued != mAsyncSends.end())
        queued->second = value;
    else
        mAsyncSends.emplace_back(paramId, value);
    // A running timer is left alone, as restarting it on each change would push the send back
    // again and again.
    if (!mTimerRunning)
        StartSendTimer();
}

// ------------------------------------------------------------ timer

void OutputMidiManager::StartSendTimer()
{
    // Set even when no message manager exists and the JUCE timer can't run, so the flag tells that
    // sends are due, not that a timer ticks.
    mTimerRunning = true;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(1);
}

void OutputMidiManager::StopSendTimer()
{
    mTimerRunning = false;
    if (isTimerRunning())
        stopTimer();
}

// Works as a one-shot: it stops the timer, then empties the queue. For a controller that sleeps
// between messages it sends one entry and starts the timer again for the rest.
void OutputMidiManager::OnSendTimer()
{
    try
    {
        StopSendTimer();
        MidiControllerDesc& controller = GetCurrentController();
        // Walks by index and copies each entry, because an action may append to the queue and so
        // invalidate references into it.
        for (size_t i = 0; i < mAsyncSends.size(); ++i)
        {
            const int32_t id = mAsyncSends[i].first;
            const ParamValue value = mAsyncSends[i].second;
            bool sent = false;
            auto sendOne = [&](const MidiControllerAction& a) {
                if (a.mOnlyIfChanged)
                    if (auto last = mLastSentValues.find(id); last != mLastSentValues.end() && last->second == value)
                        return;
                const MidiControllerAction copy = a;
                ExecuteAction(copy, value);
                sent = true;
            };
            if (auto it = controller.mParamActions.find(id); it != controller.mParamActions.end())
                sendOne(it->second);
            for (const auto& [number, a] : controller.mControlActions)
                if (a.mParamId == id)
                {
                    sendOne(a);
                    break;
                }
            if (sent && controller.mSleepBetweenMessages)
            {
                CLog::Log("midi", kLogInfo, "[OutputMidi] Processing ASYNC param ", id, " with value ",
                          DescribeValue(value));
                // Entries skipped as unchanged stay in front of the one sent. With A unchanged and
                // B and C waiting, the first tick sends B, the second C, and the third finds just
                // A and clears the queue.
                mAsyncSends.erase(mAsyncSends.begin() + static_cast<std::ptrdiff_t>(i));
                StartSendTimer();
                return;
            }
        }
        mAsyncSends.clear();
    }
    catch (const std::exception& e)
    {
        // The whole queue goes, so an entry that throws isn't tried again on every tick.
        mAsyncSends.clear();
        CLog::Log("midi", kLogError, "OutputMidiManager: the queued sends failed: ", e.what());
    }
}

// ------------------------------------------------------------ code-given models

const MidiControllerDefinition* OutputMidiManager::FindDefinition(const std::string& name) const
{
    auto it = std::find_if(mDefinitions.begin(), mDefinitions.end(),
                           [&name](const MidiControllerDefinition& d) { return d.name == name; });
    return it != mDefinitions.end() ? &*it : nullptr;
}

uint32_t OutputMidiManager::GetCurrentOptions() const
{
    const MidiControllerDefinition* d = GetCurrentDefinition();
    return d != nullptr ? d->options : 0;
}

bool OutputMidiManager::OpenControllerPort(const std::string& name)
{
    // A loaded record takes precedence over a code-given definition of the same name, and success
    // then requires a port that is really open.
    if (const MidiControllerDesc& c = FindController(name); &c != &mEmptyController)
        return SelectControllerByName(name) && HasOpenPort();
    const MidiControllerDefinition* d = FindDefinition(name);
    if (d == nullptr)
        return false;
    // For a definition the first port names are noted and mHasPort is set; mOpenPort is not
    // touched on this path.
    mCurrentControllerName = name;
    mPort1 = d->ports1.empty() ? std::string() : d->ports1.front();
    mPort2 = d->ports2.empty() ? std::string() : d->ports2.front();
    mHasPort = true;
    return true;
}

std::string OutputMidiManager::DescribePortProblem(const std::string& portName) const
{
    // The factory in use knows what keeps its ports from opening.
    if (mPortFactory)
        return mPortFactory->GetPortBusyMessage(portName);
    return "The MIDI port " + portName + " could not be opened. It may be in use by another application.";
}

// Names are compared exactly, and the first definition that knows the port under its own name or
// in either list wins.
const MidiControllerDefinition* OutputMidiManager::MatchDefinitionForPort(const std::string& portName) const
{
    for (const MidiControllerDefinition& d : mDefinitions)
    {
        if (d.name == portName || std::find(d.ports1.begin(), d.ports1.end(), portName) != d.ports1.end() ||
            std::find(d.ports2.begin(), d.ports2.end(), portName) != d.ports2.end())
            return &d;
    }
    return nullptr;
}

bool OutputMidiManager::TakeDefinitionForPort(const std::string& portName)
{
    const MidiControllerDefinition* d = MatchDefinitionForPort(portName);
    if (d == nullptr)
        return false;
    // The current name becomes that of the definition, which may differ from the port name kept in
    // mSelected1.
    mCurrentControllerName = d->name;
    mSelected1 = portName;
    return true;
}

void OutputMidiManager::ReleaseDefinition(const std::string& name)
{
    // Releasing a definition that is no longer current does nothing, so a late call can't clear
    // the controller chosen after it.
    if (mCurrentControllerName == name)
    {
        mCurrentControllerName.clear();
        mHasPort = false;
    }
}

} // namespace Korvane::WrapperLib
