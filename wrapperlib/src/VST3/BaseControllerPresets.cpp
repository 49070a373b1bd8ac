// The controller's presets: the preset manager's lifetime, the host state
// (getState, setState and their application on the message thread), the
// default preset, the message-thread side of slot fades and engine swaps,
// the commit of a loaded slot set and the re-notification of parameters.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <juce_events/juce_events.h>
#include <nlohmann/json.hpp>

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/EngineTransitions.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsMixer.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/VST3/AsyncPresetLoader.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/HostValuesAnnouncer.h"
#include "wrapperlib/VST3/HostIdentification.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/VST3/HostStateChunk.h"
#include "wrapperlib/VST3/InitPresetLookup.h"
#include "wrapperlib/VST3/MessageThread.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/PresetParamWrapper.h"
#include "wrapperlib/VST3/SlotRenotification.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "wrapperlib/actions/SampleExportHelper.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;
using JuceKorvaneLib::PresetData;

namespace {

constexpr const char* kStandaloneHost = "Standalone Korvane";
// The parameter category that a host state saves and restores.
constexpr uint32_t kHostStateParamMask = 0x1;
// The longest a host's setState waits for its state to be in place.
constexpr std::chrono::milliseconds kHostStateWait{5000};

// The processors manager's engine entries as the audio-thread transitions see them.
struct ManagerEngines
{
    ProcessorsManager& manager;
    void ExchangeStandbyActive(uint32_t slot)
    {
        if (slot < manager.Incoming().size() && slot < manager.Current().size())
            std::swap(manager.Incoming()[slot], manager.Current()[slot]);
    }
    void ExchangeActiveRetired(uint32_t slot)
    {
        if (slot < manager.Outgoing().size() && slot < manager.Current().size())
            std::swap(manager.Current()[slot], manager.Outgoing()[slot]);
    }
    // The outgoing entry, which the message thread empties when it retires
    // an engine.
    bool TryTakeInstallLock(uint32_t slot, bool& own) { return manager.TryLockOutgoingForAudio(slot, own); }
    void ReleaseInstallLock(uint32_t slot) { manager.UnlockOutgoingForAudio(slot); }
    // The installed engine is left alone until the load, which waits for
    // the swap, holds the slot to set it up; that hold clears the mark. An
    // engine installed after the load gave up waiting would find no later
    // hold to free the slot: it plays (and takes its parameters) at once.
    void MarkParamsPending(uint32_t slot)
    {
        if (controller != nullptr && controller->IsEngineSwapAwaited())
            manager.MarkSlotPending(slot);
    }
    // Whether the slot's standby entry holds an engine to go back to; only
    // while this thread holds the slot may engines change roles.
    bool HasStandbyEngine(uint32_t slot) const
    {
        return slotHeld && slot < manager.Incoming().size() && manager.Incoming()[slot].mHandler != nullptr;
    }
    // The engine that slot 0's transition leaves running hears that it is
    // the active one, the one it retired that it is not.
    void NotifyActivation(bool activeEngine)
    {
        auto& entries = activeEngine ? manager.Current() : manager.Outgoing();
        if (!entries.empty() && entries[0].mHandler)
            entries[0].mHandler->SetPreProcessorActive(activeEngine);
    }
    // Audio thread: the controller hears of each slot whose new engine runs.
    BaseController* controller = nullptr;
    void SlotInstalled(uint32_t slot)
    {
        if (controller != nullptr)
            controller->OnSlotEngineInstalled(slot);
    }
    bool slotHeld = true;
};

// Sets and clears a flag around a scope, on every way out. A flag another
// thread reads is stored with release order, so that a reader that sees it
// clear sees everything written before.
inline void SetFlag(bool& flag, bool on) { flag = on; }
inline void SetFlag(std::atomic<bool>& flag, bool on) { flag.store(on, std::memory_order_release); }

template <typename Flag>
struct ScopedFlag
{
    Flag& flag;
    explicit ScopedFlag(Flag& f) : flag(f) { SetFlag(flag, true); }
    ~ScopedFlag() { SetFlag(flag, false); }
};

} // namespace

// ------------------------------------------------------------ lifetime

void BaseController::CreatePresetManager()
{
    if (mPresetManager)
        return;
    mPresetManager = std::make_unique<PresetManager>(this);
    HandEarlyPresetListeners();
    try
    {
        mPresetManager->SetSaveRoot(JuceKorvaneLib::GetPresetsRootFolder());
    }
    catch (const std::exception& e)
    {
        CLog::Log("init", kLogError, "The presets folder could not be set up: ", e.what());
    }
    // The browser over the preset database, for the instruments the editor's
    // description names (an unknown name ends initialize).
    ReadDatabaseConfig(mDatabaseInstrumentIds);
}

JuceKorvaneLib::IPresetManager* BaseController::GetPresetManagerInterface() const
{
    return mPresetManager.get();
}

void BaseController::AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* listener)
{
    if (mPresetManager)
        mPresetManager->AddListener(listener);
    else if (std::find(mEarlyPresetListeners.begin(), mEarlyPresetListeners.end(), listener) ==
             mEarlyPresetListeners.end())
        mEarlyPresetListeners.push_back(listener);
}

void BaseController::HandEarlyPresetListeners()
{
    if (!mPresetManager)
        return;
    for (auto* listener : mEarlyPresetListeners)
        mPresetManager->AddListener(listener);
    mEarlyPresetListeners.clear();
}

void BaseController::RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* listener)
{
    if (mPresetManager)
        mPresetManager->RemoveListener(listener);
    std::erase(mEarlyPresetListeners, listener);
}

void BaseController::ReleasePresetManager()
{
    if (!mPresetManager)
        return;
    mPresetManager->AbortLoads();
    if (auto* loader = mPresetManager->GetPresetLoader())
        loader->StopWorker();
    mPresetManager->ReportPresetUsage();
    mPresetManager->ReportClosingData();
    {
        std::lock_guard<std::recursive_mutex> lock(mHostCallMutex);
        mParamMappingMgr.SetPresetManager(nullptr);
    }
    // The browsers' ticks, the end of a database scan, the sound store's
    // timers and the manager's own messages run on the message thread: the
    // manager goes where none of them is under way (later ones find it gone).
    if (!MessageThread::RunAwayFromCallbacks([this] { mPresetManager.reset(); }))
    {
        CLog::Log("internal", kLogError, "message thread busy: the preset manager goes beside it at terminate");
        mPresetManager.reset();
    }
}

void BaseController::HandHostInformationToPresetManager()
{
    if (!mPresetManager)
        return;
    const std::string controller = mOutputMidi ? mOutputMidi->GetCurrentControllerName() : std::string();
    nlohmann::json session = {{"AppName", "Quirvel V"},
                              {"Version_Id", kPluginVersionText},
                              {"wrapper", mHostName},
                              {"host", WrapperLib::GetHostName(static_cast<uint8_t>(mHostCode))},
                              {"controller", controller},
                              {"rev", 2}};
    nlohmann::json record = nlohmann::json::object();
    record["session_data"] = std::move(session);
    mPresetManager->MergeUsageData(record);
}

bool BaseController::InitDefaultPreset(const std::string& bank)
{
    std::string root;
    try
    {
        root = JuceKorvaneLib::GetPresetsRootFolder();
    }
    catch (const std::exception&)
    {
        return false;
    }
    const std::string path = FindInitPresetPath("Quirvel V", root, "presets.featured.xml", bank);
    CLog::Log("state", kLogInfo, "[InitDefaultPreset] Bank:", bank, " Preset:", path);
    return LoadInitPreset(path, root, mDefaultPreset);
}

// ------------------------------------------------------------ host state

PresetData BaseController::GetCurrentPresetData()
{
    if (!mPresetManager)
        return {};
    mPresetManager->CheckPresetParamWrapper();
    auto* wrapper = mPresetManager->GetPresetParamWrapper();
    wrapper->UseCategory1Source1();
    PresetData captured = wrapper->GetCurrentPresetData(0);
    const PresetData& current = mPresetManager->GetCurrentPreset();
    captured.mId = current.mId;
    captured.mChildren = current.mChildren;
    captured.mNestedChildren = current.mNestedChildren;
    return captured;
}

void BaseController::AddReservedStateKeys(PresetData& preset)
{
    if (!mPresetManager)
        return;
    preset.mDataParameters[HostStateChunk::kReservedModified] = mPresetManager->IsModified() ? "1" : "0";
    JuceKorvaneLib::PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    if (browser.GetViewMode() == 1 && preset.mId.mIsFavorite)
        preset.mDataParameters[HostStateChunk::kReservedLiked] = "1";
    if (browser.HasPlaylistController())
    {
        const std::string uuid = browser.GetPlaylistCurrentItemUuid();
        if (!uuid.empty())
            preset.mDataParameters[HostStateChunk::kReservedPlaylistUuid] = uuid;
    }
    if (browser.IsStageViewShown())
        preset.mDataParameters[HostStateChunk::kReservedStageView] = "1";
    if (std::string skin; mPresetManager->GetStringMacro(HostStateChunk::kSkinMacro, skin, 0))
        preset.mDataParameters[HostStateChunk::kSkinMacro] = skin;
    // The current MIDI configuration travels with the project, except in the
    // stand-alone application, which keeps its own in the preference files
    // (there only changes not saved yet travel with the state).
    if (mHostName == kStandaloneHost && !GetMidiConfigManager().GetMidiConfig(false).modified)
        preset.mDataParameters.erase(HostStateChunk::kReservedMidiConfig);
    else
    {
        // A configuration that cannot be written leaves the project without
        // it, never without the rest of the state.
        try
        {
            preset.mDataParameters[HostStateChunk::kReservedMidiConfig] =
                GetMidiConfigManager().GetCurrentConfigAsXml();
        }
        catch (const std::exception& e)
        {
            preset.mDataParameters.erase(HostStateChunk::kReservedMidiConfig);
            CLog::Log("midi", kLogError, "The current MIDI configuration cannot be written in the state: ", e.what());
        }
    }
}

void BaseController::RestoreMidiConfiguration(const std::string& text)
{
    if (text.empty())
        return;
    // The text comes from the host's project: whatever it holds is checked
    // by the reader, and a text it cannot read leaves the configuration.
    try
    {
        if (!GetMidiConfigManager().SetCurrentConfigFromXml(text))
            CLog::Log("midi", kLogError, "The project's MIDI configuration holds none: kept the current one");
    }
    catch (const std::exception& e)
    {
        CLog::Log("midi", kLogError, "The project's MIDI configuration cannot be read: ", e.what());
    }
}

void BaseController::WaitForPostedHostCalls()
{
    if (mMessageListener == nullptr || mMessageListener->IsClosed() ||
        MessageThread::GetMode() == MessageThread::Mode::kNone || MessageThread::IsMessageThread())
        return;
    uint32_t ticket = 0;
    {
        std::lock_guard<std::mutex> pending(mHostStateLock);
        ticket = ++mBarriersPosted;
    }
    // Changes carried to the message thread travel in order: once the
    // barrier is through, so are they. Bounded, as the restore's wait.
    PostListenerMessage(BaseControllerMessageListener::kHostCallBarrier, static_cast<int32_t>(ticket), 0, 0.0f);
    std::unique_lock<std::mutex> pending(mHostStateLock);
    mHostStateApplied.wait_for(pending, std::chrono::seconds(2), [&] { return mBarriersPassed >= ticket; });
}

void BaseController::WaitForHostState(uint64_t ticket)
{
    if (mMessageListener == nullptr || mMessageListener->IsClosed() ||
        MessageThread::GetMode() == MessageThread::Mode::kNone || MessageThread::IsMessageThread() ||
        MessageThread::EndedWithProcess())
        return;
    // Bounded: a message thread held up for longer (by a host that keeps it
    // for itself) leaves the state to be applied when it comes back, as the
    // instrument did before it waited.
    std::unique_lock<std::mutex> pending(mHostStateLock);
    if (!mHostStateApplied.wait_for(pending, kHostStateWait, [&] { return mHostStatesApplied >= ticket; }))
        CLog::Log("state", kLogWarning, "The host state was not in place after ",
                  std::chrono::duration_cast<std::chrono::milliseconds>(kHostStateWait).count(), " ms");
}

tresult BaseController::getState(IBStream* state)
{
    // A host edit made off the message thread a moment ago (the mapping's
    // base values follow it there) belongs in the state: wait for it first,
    // without the host-call lock, which the message thread may need.
    WaitForPostedHostCalls();
    std::lock_guard<std::recursive_mutex> lock(mHostCallMutex);
    CLog::LogWithLocation(__FILE__, __LINE__, "getState", "state", kLogDebug, "");
    try
    {
        if (state == nullptr || !mPresetManager)
            return kResultFalse;
        PresetData captured;
        {
            // A state set a moment ago and not yet applied is the state.
            std::unique_lock<std::mutex> pending(mHostStateLock);
            if (mHostStatesApplied < mHostStatesPosted)
            {
                captured = mHostStatePreset;
                pending.unlock();
                captured.mId.mExtraFlag = false;
            }
            else
            {
                pending.unlock();
                captured = GetCurrentPresetData();
            }
        }
        if (captured.mId.mName.empty() || captured.mId.mPack.empty())
        {
            captured.mId.mName = "STATE";
            captured.mId.mPack = "STATE";
        }
        // Written as a restore reads it back (cleaned up, versions stamped):
        // the state written after a restore is the chunk restored.
        captured.SanitizeAfterLoad();
        mPresetManager->GetPresetParamWrapper()->StampInstrumentVersions(captured);
        AddReservedStateKeys(captured);
        CLog::Log("state", kLogInfo, "[getState] Bank:", captured.mId.mPack, " Preset:", captured.mId.mName);
        HostStateChunk::WritePresetToStream(*state, captured);
        HostStateChunk::DumpPresetDataToFile(captured, "debug_getStateController.bin");
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        HostStateChunk::LogConditionFailed(__FILE__, __LINE__, e.what());
        return kResultFalse;
    }
    catch (...)
    {
        HostStateChunk::LogConditionFailed(__FILE__, __LINE__, "");
        return kResultFalse;
    }
}

tresult BaseController::readState(IBStream* stream, PresetData& target)
{
    return readState(stream, target, &target == &mHostStatePreset);
}

tresult BaseController::readState(IBStream* stream, PresetData& target, bool intoHostState)
{
    KLOG_DEBUG_TRACE("state");
    PresetData read;
    const tresult r = HostStateChunk::ReadState(stream, read);
    if (r != kResultOk)
        return r;
    // Marked as a host state, with the instrument version of the host
    // state: its own when it becomes the host state, else that of the state
    // this controller restored last. The part selection and lock of an
    // earlier multi conversion do not come with it. None of these marks is
    // kept in files.
    read.mId.mExtraFlag = true;
    if (intoHostState)
        read.mId.mExtraText = read.mId.mInstrumentVersion;
    else
    {
        std::lock_guard<std::mutex> pending(mHostStateLock);
        read.mId.mExtraText = mHostStatePreset.mId.mInstrumentVersion;
    }
    read.mId.mTransientFlag1 = false;
    read.mId.mTransientFlag2 = false;
    read.SanitizeAfterLoad();
    target = std::move(read);
    return kResultOk;
}

tresult BaseController::setState(IBStream* state)
{
    std::unique_lock<std::recursive_mutex> lock(mHostCallMutex);
    CLog::LogWithLocation(__FILE__, __LINE__, "setState", "state", kLogDebug, "");
    if (state == nullptr)
    {
        CLog::LogWithLocation(__FILE__, __LINE__, "setState", "state", kLogNotice, "Empty state");
        return kResultOk;
    }
    try
    {
        const std::string n = std::to_string(++mSetStateCounter);
        HostStateChunk::DumpStreamToFile(*state, "debug_setStateControllerIBStream" + n + ".bin");
        // Read aside, then made the host state below.
        PresetData read;
        const tresult r = readState(state, read, true);
        CLog::Log("state", kLogInfo, "[setState] Bank:", read.mId.mPack, " Preset:", read.mId.mName);
        if (r != kResultOk)
        {
            CLog::Log("state", kLogWarning, "setState error", r);
            return r == kInvalidArgument ? kResultOk : r;
        }
        // A preset the loader would refuse is not restored either.
        if (mPresetManager)
            if (const auto* loader = mPresetManager->GetPresetLoader();
                loader != nullptr && loader->ContainsForbiddenInstrument(read))
            {
                CLog::Log("state", kLogWarning, "[setState] not restored: the preset includes a forbidden instrument: ",
                          JuceKorvaneLib::PresetLoader::GetInstrumentNames(read));
                return kResultOk;
            }
        HostStateChunk::DumpPresetDataToFile(read, "debug_setStateController" + n + ".bin");
        if (mPendingComponentState.mId.mExtraFlag)
        {
            for (const auto& [name, value] : mPendingComponentState.mParameters)
                read.mParameters[name] = value;
            mPendingComponentState = PresetData();
        }
        // The state is applied on the message thread; the call returns once
        // it is in place, so that the next block plays it (a host renders
        // right after a restore, often without running any message loop).
        // What the host reads meanwhile from other threads is what the state
        // gives its parameters.
        std::vector<double> hostValues;
        if (mPresetManager)
            if (const auto* wrapper = dynamic_cast<const PresetParamWrapper*>(mPresetManager->GetPresetParamWrapper()))
                hostValues = wrapper->HostValuesAfterLoad(read, kHostStateParamMask);
        uint64_t ticket = 0;
        {
            std::lock_guard<std::mutex> pending(mHostStateLock);
            mHostStatePreset = std::move(read);
            mPendingHostValues = std::move(hostValues);
            mWritesAfterHostState.clear();
            ticket = ++mHostStatesPosted;
            mHostStatePending.store(true, std::memory_order_release);
        }
        PostControllerMessage(BaseControllerMessageListener::kApplyHostState, 2, 0.0f);
        // The message thread takes the host-call lock to apply the state.
        lock.unlock();
        WaitForHostState(ticket);
        return kResultOk;
    }
    catch (const std::exception& e)
    {
        HostStateChunk::LogConditionFailed(__FILE__, __LINE__, e.what());
        return kResultFalse;
    }
}

tresult BaseController::setComponentState(IBStream* state)
{
    if (mHostName == "VST3-AU Wrapper" && mHostCode == 15)
        return readState(state, mPendingComponentState);
    return kResultOk;
}

std::string BaseController::CurrentControllerModelName(const std::string& stored)
{
    static const std::map<std::string, std::string> kRenamed = {
        {"Tastrel 25", "Tastrel"},      {"Tastrel 49", "Tastrel"},          {"Tastrel 61", "Tastrel"},
        {"Tastrel 88", "Tastrel"},      {"Tastrel 3", "Tastrel mk3"},       {"Tastrel mkII 88", "Tastrel mkII"},
        {"Pocklet MKII", "Pocklet mkII"}};
    const auto it = kRenamed.find(stored);
    return it != kRenamed.end() ? it->second : stored;
}

void BaseController::SelectMidiControllerSavedInState()
{
    const auto id = FindReservedInternalParam("MidiControllerName");
    if (!id)
        return;
    const ParamValue& value = GetParamInterface(*id).GetValue();
    const std::string stored = value.IsData() ? value.GetString() : std::string();
    // A state that names no controller leaves the choice as it is: the
    // restored instance writes the same state back.
    if (stored.empty())
        return;
    CLog::Log("state", kLogNotice, "Midi controller saved in state ", stored);
    SelectMidiControllerByName(CurrentControllerModelName(stored));
}

bool BaseController::ApplyHostState()
{
    bool result = false;
    bool latest = false;
    uint64_t applied = 0;
    {
        // No host call runs beside the load: the host's calls read the MIDI
        // configuration and the parameters that it replaces.
        std::lock_guard<std::recursive_mutex> hostCalls(mHostCallMutex);
        PresetData preset;
        uint64_t ticket = 0;
        {
            std::lock_guard<std::mutex> pending(mHostStateLock);
            // An earlier message applied the latest state already.
            if (mHostStatesApplied >= mHostStatesPosted)
                return false;
            preset = mHostStatePreset;
            ticket = mHostStatesPosted;
        }
        // The restored values are taken as they stand, mapping parameters
        // included: a reload of the default destinations here would move the
        // hardware controls onto their targets and refit the macros, and the
        // next chunk would no longer be the one the host restored.
        try
        {
            // The mapping manager is held while the state goes in: a restored
            // controller name or controller tab would reselect the slot and
            // move the hardware controls onto that controller's default
            // targets, over the values and mapping the state just restored.
            struct HoldMappings
            {
                ParamMappingMgr& m;
                bool suspended;
                ~HoldMappings() { m.mSuspended = suspended; }
            } hold{mParamMappingMgr, std::exchange(mParamMappingMgr.mSuspended, true)};
            // The MIDI configuration travels with the host's project only:
            // a preset applied through the same road (a default preset, an
            // undone load) leaves the user's configuration alone.
            std::optional<std::string> midiConfig;
            if (auto it = preset.mDataParameters.find(HostStateChunk::kReservedMidiConfig);
                it != preset.mDataParameters.end())
            {
                midiConfig = std::move(it->second);
                preset.mDataParameters.erase(it);
            }
            result = setStateFromPresetData(preset, true);
            // The stand-alone application keeps its controller choice itself.
            if (!IsStandaloneHost())
                SelectMidiControllerSavedInState();
            // The project's configuration, or else, in a plug-in, the one
            // the user's files name as the default.
            if (midiConfig)
                RestoreMidiConfiguration(*midiConfig);
            else if (!IsStandaloneHost())
                if (const auto& remembered = GetMidiConfigManager().GetDefaultConfigId(); !remembered.name.empty())
                    GetMidiConfigManager().SetCurrentMidiConfigName(remembered);
            // The macros and controls follow the restored mappings: the slot
            // is selected again with the values kept as the state gave them.
            mParamMappingMgr.mSuspended = hold.suspended;
            ScopedFlag keep(mParamMappingMgr.mKeepRestoredValues);
            mParamMappingMgr.SelectSlot(0, {});
        }
        catch (const std::exception& e)
        {
            CLog::Log("state", kLogError, "The host state could not be applied: ", e.what());
        }
        catch (...)
        {
            CLog::Log("state", kLogError, "The host state could not be applied");
        }
        std::vector<WriteAfterHostState> writes;
        {
            std::lock_guard<std::mutex> pending(mHostStateLock);
            mHostStatesApplied = std::max(mHostStatesApplied, ticket);
            latest = mHostStatesApplied >= mHostStatesPosted;
            applied = mHostStatesApplied;
            if (latest)
            {
                // From here on changes take their usual road, behind the
                // ones made while the state waited.
                writes.swap(mWritesAfterHostState);
                mPendingHostValues.clear();
                mHostStatePending.store(false, std::memory_order_release);
            }
        }
        // The host's setState returns as soon as its state is in place,
        // before the host is called back below: a host that takes a lock of
        // its own in its callbacks (Ardour's restartComponent) and holds it
        // in setState would otherwise wait out the whole bound.
        mHostStateApplied.notify_all();
        if (!writes.empty())
        {
            const bool draining = std::exchange(mDrainingChanges, true);
            for (WriteAfterHostState& write : writes)
            {
                try
                {
                    if (write.ifChanged)
                        SetParamValueIfChanged(write.source, write.id, write.value);
                    else
                        SetParamValue(write.source, write.id, write.value);
                }
                catch (const std::exception& e)
                {
                    CLog::Log("internal", kLogError, "the change of ", write.id, " failed: ", e.what());
                }
            }
            mDrainingChanges = draining;
            SavePendingPreferences();
        }
    }
    if (latest)
    {
        // A host that set its own values before the state (or kept others)
        // reads the state's values now, asked from the announcer's thread:
        // the host may still be inside its state calls.
        if (result)
            AnnounceHostParamValues();
        HostStateApplied(applied);
    }
    mHostStateApplied.notify_all();
    return result;
}

uint64_t BaseController::GetHostStatesPosted()
{
    std::lock_guard<std::mutex> pending(mHostStateLock);
    return mHostStatesPosted;
}

uint64_t BaseController::GetHostStatesApplied()
{
    std::lock_guard<std::mutex> pending(mHostStateLock);
    return mHostStatesApplied;
}

std::optional<double> BaseController::PendingHostValue(uint32_t id)
{
    if (!mHostStatePending.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard<std::mutex> pending(mHostStateLock);
    if (!mHostStatePending.load(std::memory_order_relaxed) || id >= mPendingHostValues.size() ||
        std::isnan(mPendingHostValues[id]))
        return std::nullopt;
    return mPendingHostValues[id];
}

bool BaseController::KeepWriteAfterHostState(bool ifChanged, int32_t source, uint32_t id, const ParamValue& value)
{
    if (!mHostStatePending.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> pending(mHostStateLock);
    if (!mHostStatePending.load(std::memory_order_relaxed))
        return false;
    mWritesAfterHostState.push_back(WriteAfterHostState{ifChanged, source, id, value});
    if (value.IsFloat() && id < mPendingHostValues.size())
        mPendingHostValues[id] = static_cast<double>(value.GetFloat());
    return true;
}

bool BaseController::IsPresetManagerFlagSet() const
{
    return mPresetManager && mPresetManager->IsControllerFlagB();
}

bool BaseController::IsStateChanging() const
{
    // A host state waiting for the message thread replaces the values as
    // much as one being applied: a write made from them now (a converter's)
    // would be heard by the host and handed back over the state.
    return mApplyingPresetData || mUndoSystem.IsBusy() || mHostStatePending.load(std::memory_order_acquire) ||
           (mPresetManager && (mPresetManager->IsPresetLoading() || IsPresetManagerFlagSet()));
}

bool BaseController::setStateFromPresetData(PresetData& preset, bool applyModified)
{
    KLOG_ENTRY("state", kLogInfo);
    if (!mPresetManager)
        return false;
    // The preferences the state changed are written once it is over (after
    // the flag below is cleared).
    struct SavePreferencesAfter
    {
        BaseController& c;
        ~SavePreferencesAfter() { c.SavePendingPreferences(); }
    } savePreferences{*this};
    // Cleared on every way out: a failed restore must not silence the output.
    ScopedFlag applying(mApplyingPresetData);
    JuceKorvaneLib::PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    auto& values = preset.mDataParameters;
    if (values.count(HostStateChunk::kReservedLiked) != 0)
    {
        browser.SetViewMode(1, true);
        values.erase(HostStateChunk::kReservedLiked);
    }
    // The playlist item that was current becomes current again (not loaded:
    // the state holds its sound).
    if (auto it = values.find(HostStateChunk::kReservedPlaylistUuid); it != values.end())
    {
        browser.RestorePlaylistItem(it->second);
        values.erase(it);
    }
    // The skin a host state carries is the one the editor opens with; a
    // preset has none and keeps the current one.
    if (auto it = values.find(HostStateChunk::kSkinMacro); it != values.end())
    {
        mPresetManager->SetStringMacro(HostStateChunk::kSkinMacro, it->second, true, 0);
        values.erase(it);
    }
    if (auto it = values.find(HostStateChunk::kReservedStageView); it != values.end())
    {
        browser.ShowStageView(it->second == "1");
        values.erase(it);
    }
    bool modified = false;
    if (auto it = values.find(HostStateChunk::kReservedModified);
        applyModified && it != values.end() && it->second == "1" && mInitialised)
    {
        modified = true;
        values.erase(it);
    }
    mPresetManager->ClearLoadState();
    JuceKorvaneLib::PresetLoadRequest request;
    request.slot = 0;
    request.setIndex = 0;
    request.readOption = 0;
    // The load goes through the manager with the live set as target; the
    // loader's current request is the empty one, as this request.
    bool result = false;
    {
        mPresetManager->CheckPresetParamWrapper();
        auto* wrapper = mPresetManager->GetPresetParamWrapper();
        wrapper->UseCategory1Source1();
        // Only the parameters the state moves are set, and their listeners
        // (the editor's widgets among them) hear of each once: a state that
        // leaves a value where it is costs nothing for it.
        std::vector<uint32_t> changed;
        auto* collecting = dynamic_cast<PresetParamWrapper*>(wrapper);
        struct StopCollecting
        {
            PresetParamWrapper* wrapper;
            ~StopCollecting()
            {
                if (wrapper != nullptr)
                    wrapper->CollectChangedIds(nullptr);
            }
        } stop{collecting};
        if (collecting != nullptr)
            collecting->CollectChangedIds(&changed);
        result = wrapper->LoadPresetParams(preset, 0, 0);
        if (collecting != nullptr)
            collecting->CollectChangedIds(nullptr);
        if (result)
        {
            mPresetManager->SetCurrentPreset(preset, request.path, 0);
            PushPresetToProcessors(0);
            // A state keeps the sample records, not the paths the engine
            // loads: the paths come from the restored records, as after a
            // preset load.
            if (SamplesManager* samples = GetSlotSamplesManager(0))
                samples->ReloadSamples();
            if (collecting != nullptr)
                RenotifyChangedParams(std::move(changed), 1);
            else
                RenotifyParamsAfterLoad(0, 1);
        }
    }
    // The controller keyboard shows the restored preset.
    if (mOutputHW)
        mOutputHW->NotifyPresetChanged(preset, false, false);
    if (modified)
    {
        mPresetManager->SetModified(true);
        if (mPresetManager->HasListeners())
        {
            mPresetManager->SetNotified(mPresetManager->GetCurrentPreset().mId, 0, -1);
            mPresetManager->SendPresetManagerMessage(0);
        }
        // The controller keyboard's display shows the preset as modified.
        RefreshHardwareSaveLight();
    }
    KLOG_EXIT("state", kLogInfo);
    return result;
}

// ------------------------------------------------------------ fades and swaps

bool BaseController::IsEngineSwapEnabled() const
{
    return mProcessorsManager && mProcessorsManager->GetTransitionKind() != 0;
}

void BaseController::AdvanceSlotTransitions(bool beforeMixer, int32_t frames)
{
    if (!mProcessorsManager)
        return;
    SlotInfo* slots[1] = {&mSlotInfo[0]};
    const uint32_t n = std::min<uint32_t>(1, mProcessorsManager->GetSlotCount());
    ManagerEngines engines{*mProcessorsManager, this};
    const uint32_t kind = mProcessorsManager->GetTransitionKind();
    SlotInfo& live = mSlotInfo[0];
    if (beforeMixer)
    {
        // The engines change roles here, between blocks, and only while this
        // thread holds the slot (one try, never a wait): an engine set-up
        // that holds the slot on the message thread never sees an engine
        // leave or enter a role under it. A held slot leaves the requested
        // swap to a later block. The retirement of an engine holds only the
        // outgoing entry, which the install below tries for itself.
        const bool held = n > 0 && mProcessorsManager->TryLockSlotForAudio(0);
        if (n == 0 || held)
        {
            // A requested swap moves the running engine into the outgoing
            // entry, where the mixer plays it on beside the prepared one
            // until its fade ends the transition.
            const bool installing = kind != 0 && n > 0 && live.mSwapState.load() == EngineTransitions::kSwapRequested &&
                                    mSlotTransitionState.mSlotState[0] == 0;
            if (EngineTransitions::StartRequestedSwaps(slots, n, mSlotTransitionState, kind, engines))
                mEngineSwapActive.store(true, std::memory_order_relaxed);
            if (installing && live.mSwapState.load() == EngineTransitions::kSwapping)
            {
                live.mFadeState.exchange(EngineTransitions::kPlaying);
                mSlotTransitionState.mFadeMode[0] = 0;
                mSlotTransitionState.mGain[0] = 1.0f;
                mSlotTransitionState.mTrigger = 0;
                if (mSlotTransitionState.mInstalled[0] == 0)
                {
                    // The running engine could not enter the outgoing entry
                    // (the message thread holds it): nothing plays on beside
                    // the prepared engine, which plays from this block on.
                    mSlotTransitionState.mSlotState[0] = 0;
                    mSlotTransitionState.mTransitionDone = 1;
                    live.mSwapState.exchange(EngineTransitions::kSwapDone);
                }
                // The main slot now runs the swapped-in engine.
                if (mProcessDataManager)
                    mProcessDataManager->SilencePartChannels();
                // A "play_both" transition keeps the notes that slot 0 holds
                // as it starts: the outgoing sound plays them until their
                // note-offs.
                mSlotTransitionState.mHeldNotes.reset();
                mSlotTransitionState.mHeldNoteCount = 0;
                if (mSlotTransitionState.mTransitionKind == 2 && mProcessDataManager)
                {
                    const auto& notes = mProcessDataManager->GetHeldNotes(0);
                    mSlotTransitionState.mHeldNotes = notes.notes;
                    mSlotTransitionState.mHeldNoteCount = notes.count;
                }
            }
        }
        // Fade requests go on whoever holds the slot; only a request that
        // takes a swap back moves an engine, and only while the slot is held.
        engines.slotHeld = held;
        EngineTransitions::AdvanceFadeRequests(slots, n, mSlotTransitionState, engines,
                                               mHurryTransition.exchange(false, std::memory_order_relaxed));
        if (held)
            mProcessorsManager->UnlockSlotForAudio(0);
        return;
    }
    EngineTransitions::AdvanceFades(slots, n, mSlotTransitionState, frames, engines);
    bool active = false;
    for (const int32_t state : mSlotTransitionState.mSlotState)
        active = active || state != 0;
    mEngineSwapActive.store(active, std::memory_order_relaxed);
}

void BaseController::DeactivateSlotTransitions()
{
    SlotInfo* slots[1] = {&mSlotInfo[0]};
    EngineTransitions::Deactivate(slots, 1, mSlotTransitionState);
}

void BaseController::WaitForSlotFadeOut(uint32_t slot)
{
    if (mApplyingPresetData || !mProcessHasRun.load() || slot >= GetSlotCount())
        return;
    SlotInfo& info = *GetSlot(slot, 0).second;
    int32_t playing = EngineTransitions::kPlaying;
    info.mFadeState.compare_exchange_strong(playing, EngineTransitions::kFadeRequested);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (;;)
    {
        const int32_t fade = info.mFadeState.load();
        if (fade != EngineTransitions::kFadeRequested && fade != EngineTransitions::kFading)
            return;
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BaseController::EndSlotFade(uint32_t slot)
{
    if (slot < GetSlotCount())
        GetSlot(slot, 0).second->mFadeState.exchange(EngineTransitions::kPlaying);
}

void BaseController::FadeOutSlot(uint32_t slot)
{
    if (!IsEngineSwapEnabled() || slot >= GetSlotCount())
        return;
    // Not a fade request: one outlives the transition and then fades the
    // slot's own engine. The audio thread takes the hurry at its next block.
    const SlotInfo& live = *GetSlot(slot, 0).second;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (live.mSwapState.load() == EngineTransitions::kSwapping)
    {
        mHurryTransition.store(true, std::memory_order_relaxed);
        if (std::chrono::steady_clock::now() >= until)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Over: the next transition is not hurried by this one's request.
    mHurryTransition.store(false, std::memory_order_relaxed);
}

void BaseController::SwapSlotEngine(uint32_t slot, int32_t instrumentId, int32_t set)
{
    if (slot >= GetSlotCount() || !mProcessorsManager)
        return;
    SlotInfo& info = *GetSlot(slot, static_cast<uint32_t>(set)).second;
    if (info.mChanged == 0)
        return;
    SlotInfo& live = mSlotInfo[0];
    if (!mProcessHasRun.load())
    {
        // A host may start its first block meanwhile: the slot is held while
        // the engines change roles, so that block runs the one or the other,
        // and the outgoing entry, which the running engine enters.
        ManagerEngines engines{*mProcessorsManager, nullptr};
        mProcessorsManager->LockSlot(true, slot);
        mProcessorsManager->LockOutgoing(true, slot);
        engines.ExchangeActiveRetired(slot);
        // The new engine is left alone until the load holds the slot to set
        // it up.
        mProcessorsManager->MarkSlotPending(slot);
        engines.ExchangeStandbyActive(slot);
        if (slot == 0 && mProcessDataManager)
            mProcessDataManager->SilencePartChannels();
        mProcessorsManager->LockOutgoing(false, slot);
        mProcessorsManager->LockSlot(false, slot);
        live.mPreviousInstrumentId = live.mCurrentInstrumentId;
        live.mCurrentInstrumentId = instrumentId;
        // The old engine is retired at once: no audio thread will finish the swap.
        live.mSwapState.exchange(EngineTransitions::kSwapDone);
        FinishEngineSwaps();
        return;
    }
    BeforeSlotSwap(slot);
    live.mNextInstrumentId = instrumentId;
    mEngineSwapAwaited.store(true);
    live.mSwapState.exchange(EngineTransitions::kSwapRequested);
    if (mMessageListener)
        mMessageListener->startTimer(BaseControllerMessageListener::kEngineSwapTimer, 10);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (live.mSwapState.load() == EngineTransitions::kSwapRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // From here a swap the audio thread takes late leaves the slot free.
    mEngineSwapAwaited.store(false);
    if (live.mSwapState.load() == EngineTransitions::kSwapRequested)
        CLog::Log("internal", kLogError, "Timeout before end of engine swap");
    FinishEngineSwaps();
}

void BaseController::LockSlotProcessing(bool lock, uint32_t slot)
{
    // Letting the main slot go again: the audio thread's multi-core choice
    // follows the slot's switch.
    if (!lock && slot == 0)
        if (const auto id = FindReservedSlotParam("MultiCore"))
            mMultiCore.store(GetFloatParamValue(*id) > 0.5f, std::memory_order_relaxed);
    if (!mProcessorsManager)
        return;
    mProcessorsManager->LockSlot(lock, slot);
    if (slot == 0)
        for (uint32_t other = 1; other < mProcessorsManager->GetSlotCount(); ++other)
            mProcessorsManager->LockSlot(lock, other);
}

void BaseController::FinishEngineSwaps()
{
    // The engine timer's tick on the message thread and a preset load on
    // the loader's thread both retire engines.
    std::lock_guard<std::mutex> entries(mEngineEntriesMutex);
    RetireSwappedEngines();
}

void BaseController::FinishEngineSwapsOnTick()
{
    // The message thread never waits here for a load that prepares an
    // engine on the loader's thread: the next tick retires.
    std::unique_lock<std::mutex> entries(mEngineEntriesMutex, std::try_to_lock);
    if (entries.owns_lock())
        RetireSwappedEngines();
}

void BaseController::RetireSwappedEngines()
{
    if (!mProcessorsManager)
        return;
    bool pending = false;
    for (uint32_t slot = 0; slot < mProcessorsManager->GetSlotCount(); ++slot)
    {
        SlotInfo* live = GetSlot(slot, 0).second;
        if (live == nullptr)
            continue;
        SlotInfo& info = *live;
        const int32_t swap = info.mSwapState.load();
        if (swap == EngineTransitions::kSwapDone)
        {
            // Only the outgoing entry is held, for the move: blocks go on
            // running the current engine, and the engine is kept or
            // destroyed after the entry is free again.
            mProcessorsManager->LockOutgoing(true, slot);
            ProcessorSlot retired(std::move(mProcessorsManager->Outgoing()[slot]));
            mProcessorsManager->LockOutgoing(false, slot);
            if (retired.mHandler)
                mProcessorsManager->AddToCacheOrDestroy(std::move(retired));
            info.mSwapState.exchange(EngineTransitions::kSwapIdle);
            // The new engine may have another delay.
            CheckLatencyLater();
        }
        else if (swap != EngineTransitions::kSwapIdle)
        {
            pending = true;
        }
    }
    if (!pending && mMessageListener)
        mMessageListener->stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
}

void BaseController::ConfigureEngineCache(uint32_t minCount, uint32_t maxCount, uint32_t capacity)
{
    if (!mProcessorsManager)
        return;
    const ProcessorDescriptor* main = ProcessorDescriptors::Get().FindMainDescriptor();
    if (main == nullptr)
        return;
    ConfigureEngineCache({{main->mIndex, {minCount, maxCount}}}, capacity);
}

void BaseController::ConfigureEngineCache(const std::unordered_map<int32_t, std::pair<uint32_t, uint32_t>>& limits,
                                          uint32_t capacity)
{
    if (!mProcessorsManager)
        return;
    std::unordered_map<int32_t, ProcessorsManager::CacheSetting> settings;
    for (const auto& [id, limit] : limits)
        settings[id] = ProcessorsManager::CacheSetting{std::min(limit.first, limit.second), limit.second};
    mProcessorsManager->SetCacheSettings(std::move(settings), capacity);
    mEngineCacheCapacity = capacity;
}

bool BaseController::WaitForIdleEngineSwap()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;)
    {
        // A transition still playing the outgoing sound (a held note of a
        // "play_both" change, or no note yet after a "switch_at_first_note"
        // one) ends quickly for the next engine.
        if (mSlotInfo[0].mSwapState.load() == EngineTransitions::kSwapping)
            mHurryTransition.store(true, std::memory_order_relaxed);
        FinishEngineSwaps();
        if (mSlotInfo[0].mSwapState.load() == EngineTransitions::kSwapIdle)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<bool> BaseController::PrepareSlotEngine(uint32_t slot, int32_t set)
{
    if (!mProcessorsManager || slot >= GetSlotCount() || slot >= mProcessorsManager->GetSlotCount() || set < 0 ||
        set > 1)
        return std::nullopt;
    // A swap still pending owns the standby entry, and the engine it
    // installs must not be older than this load: wait for it (bounded). An
    // audio thread that never comes leaves the load to the fade road.
    if (!WaitForIdleEngineSwap())
        return std::nullopt;
    // The same engine kind as the running one: this instrument has one.
    const int32_t processorId = mProcessorsManager->Current()[slot].mProcessorId;
    if (processorId < 0)
        return std::nullopt;
    const SlotHandle handle = GetSlotHandleForSet(slot, static_cast<uint32_t>(set));
    const int32_t instrument = handle.mSlotInfo->mInstrumentId != 0 ? handle.mSlotInfo->mInstrumentId : mProductInstrumentId;
    ProcessorSlot& standby = mProcessorsManager->Incoming()[slot];
    if (!mProcessorsManager->PutProcessorInstanceInSlot(standby, processorId, instrument) || !standby.mHandler)
    {
        CLog::Log("internal", kLogError, "no engine could be prepared for slot ", slot);
        return std::nullopt;
    }
    const bool valuesSent = mProcessorsManager->InitSlotProcessor(standby, true, handle);
    // The engine computes its first block now, with the loaded values, so
    // that the block that installs it carries its sound.
    standby.mHandler->PrimeRebufferizer();
    handle.mSlotInfo->mChanged = 1;
    return valuesSent;
}

void BaseController::SwapAllSlotEngines(const std::array<int32_t, 3>& instrumentIds, int32_t set)
{
    if (!mProcessorsManager)
        return;
    // The slots that exist (with an engine entry) and change instrument.
    struct Changed
    {
        uint32_t slot;
        SlotInfo* live;
    };
    std::vector<Changed> changed;
    const uint32_t n = std::min({3u, GetSlotCount(), mProcessorsManager->GetSlotCount()});
    for (uint32_t slot = 0; slot < n; ++slot)
    {
        const SlotInfo* loaded = GetSlot(slot, static_cast<uint32_t>(set)).second;
        SlotInfo* live = GetSlot(slot, 0).second;
        if (loaded != nullptr && live != nullptr && loaded->mChanged != 0)
            changed.push_back({slot, live});
    }
    if (!mProcessHasRun.load())
    {
        // No audio thread answers: each engine is installed here.
        for (const Changed& c : changed)
            SwapSlotEngine(c.slot, instrumentIds[c.slot], set);
        return;
    }
    for (const Changed& c : changed)
        BeforeSlotSwap(c.slot);
    if (changed.empty())
        return;
    mEngineSwapAwaited.store(true);
    for (const Changed& c : changed)
    {
        c.live->mNextInstrumentId = instrumentIds[c.slot];
        c.live->mSwapState.exchange(EngineTransitions::kSwapRequested);
    }
    if (mMessageListener)
        mMessageListener->startTimer(BaseControllerMessageListener::kEngineSwapTimer, 10);
    const auto requested = [&changed] {
        return std::any_of(changed.begin(), changed.end(), [](const Changed& c) {
            return c.live->mSwapState.load() == EngineTransitions::kSwapRequested;
        });
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (requested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    mEngineSwapAwaited.store(false);
    if (requested())
        CLog::Log("internal", kLogError, "Timeout before end of engine swap");
    FinishEngineSwaps();
}

uint32_t BaseController::GetEngineSlotCount() const
{
    return mProcessorsManager ? mProcessorsManager->GetSlotCount() : 0;
}

void BaseController::ReleaseSlotEngine(uint32_t slot)
{
    if (!mProcessorsManager || slot >= mProcessorsManager->GetSlotCount())
        return;
    // The loader's thread releases engines before a load's values go in;
    // the audio thread leaves the standby entry alone while no swap is
    // pending.
    std::lock_guard<std::mutex> entries(mEngineEntriesMutex);
    // A swap still pending will install the standby engine: it stays.
    if (slot < GetSlotCount() && mSlotInfo[0].mSwapState.load() != EngineTransitions::kSwapIdle)
        return;
    mProcessorsManager->ReleaseIncomingProcessor(slot);
}

bool BaseController::PushPresetToProcessors(uint32_t slot)
{
    if (!mProcessorsManager || slot >= GetSlotCount())
        return true;
    return SetUpSlotProcessors(GetSlotHandleForSet(slot, 0));
}

void BaseController::NotifyHostParamValuesChanged()
{
    if (!mApplyingPresetData)
        RestartHostComponent(Vst::kParamValuesChanged);
}

void BaseController::AnnounceHostParamValues()
{
    if (mApplyingPresetData)
        return;
    if (mHostValuesAnnouncer)
        mHostValuesAnnouncer->Announce();
    else
        RestartHostComponent(Vst::kParamValuesChanged);
}

// ------------------------------------------------------------ slot sets

void BaseController::KeepUnloadedSlotValues(uint32_t slot)
{
    if (slot >= GetSlotCount())
        return;
    const SlotHandle a = GetSlotHandleForSet(slot, 0);
    const SlotHandle b = GetSlotHandleForSet(slot, 1);
    if (b.mSlotInfo->mInstrumentId == 0 || b.mSlotInfo->mInstrumentId != a.mSlotInfo->mInstrumentId)
        return;
    const InstrumentParamDesc* desc = InstrumentParamDescArray::Get().FindInstrumentParamDesc(a.mSlotInfo->mInstrumentId);
    if (desc == nullptr)
        return;
    const uint32_t base = slot * kSlotIdStride;
    for (const uint32_t local : desc->GetLoadOptimisedParams())
    {
        BaseParameter* pa = FindParamInSlot(base + local, a);
        BaseParameter* pb = FindParamInSlot(base + local, b);
        if (pa != nullptr && pb != nullptr && !pa->IsChanged() && pa->GetValue() == pb->GetValue())
            pb->SetChanged(false);
    }
    for (const uint32_t local : desc->GetUnsavedParams())
        CopySlotValueToSet1(base + local);
    if (!mApplyingPresetData)
        for (const uint32_t local : desc->GetStateOnlyParams())
            CopySlotValueToSet1(base + local);
}

void BaseController::CopySlotValueToSet1(uint32_t id)
{
    const uint32_t slot = SlotOfParamId(id);
    if (slot >= GetSlotCount())
        return;
    BaseParameter* pa = FindParamInSlot(id, GetSlotHandleForSet(slot, 0));
    BaseParameter* pb = FindParamInSlot(id, GetSlotHandleForSet(slot, 1));
    if (pa == nullptr || pb == nullptr)
        return;
    pb->SetValue(pa->GetValue(), kHostState, kNotifyNever);
    pb->SetChanged(pa->IsChanged());
}

void BaseController::SwapMainSlotParamLists(uint32_t slot)
{
    if (slot != 0)
        return;
    // The two main slots hold the same instrument: their objects exchange
    // values and pending marks, so the host keeps its parameter objects.
    auto exchange = [](BaseParameter* x, BaseParameter* y) {
        if (x == nullptr || y == nullptr)
            return;
        const ParamValue vx = x->GetValue();
        const bool cx = x->IsChanged();
        const bool cy = y->IsChanged();
        x->SetValue(y->GetValue(), kHostState, kNotifyNever);
        y->SetValue(vx, kHostState, kNotifyNever);
        x->SetChanged(cy);
        y->SetChanged(cx);
    };
    const uint64_t internalCount = std::min(mMainSlot0.GetInternalParamCount(), mMainSlot1.GetInternalParamCount());
    for (uint32_t i = 0; i < internalCount; ++i)
        exchange(mMainSlot0.GetInternalParam(i | kInternalParamBit), mMainSlot1.GetInternalParam(i | kInternalParamBit));
    const uint64_t vstCount = std::min(mMainSlot0.GetVstParamCount(), mMainSlot1.GetVstParamCount());
    for (uint32_t i = 0; i < vstCount; ++i)
        exchange(mMainSlot0.GetVstParam(i), mMainSlot1.GetVstParam(i));
}

void BaseController::CommitSlotSet(uint32_t slot, int32_t mode)
{
    if (slot >= GetSlotCount())
        return;
    const bool swap = IsEngineSwapEnabled() && mEngineSwapActive.load(std::memory_order_relaxed);
    // Whatever still waits for the previous engine is dropped (without
    // engine swapping also the MIDI a swap would hand on). The audio thread
    // consumes these queues: the slot is held meanwhile.
    if (mProcessDataManager && slot == 0)
    {
        LockSlotProcessing(true, 0);
        mProcessDataManager->ClearSlotQueues(0, !IsEngineSwapEnabled());
        LockSlotProcessing(false, 0);
    }
    CommitSlotEngine(slot, mode, swap);
    SlotInfo* info = GetSlotHandleForSet(slot, 0).mSlotInfo;
    if (info->mInstrumentChanged != 0)
    {
        info->mInstrumentChanged = 0;
        mParamMappingMgr.SwapSlotMappings(slot);
    }
}

void BaseController::CommitSlotEngine(uint32_t slot, int32_t mode, bool swap)
{
    if (mode != 0)
        SwapSlotSets(slot);
    SlotInfo* info = GetSlotHandleForSet(slot, 0).mSlotInfo;
    if (info->mChanged != 0)
    {
        info->mChanged = 0;
        if (mProcessorsManager && slot < mProcessorsManager->GetSlotCount())
        {
            // With engine swapping the audio thread hands the engines over,
            // and a swap still pending owns the standby entry. Otherwise a
            // prepared standby engine takes over here (an empty standby
            // entry never replaces the playing engine).
            if (!swap && info->mSwapState.load() == EngineTransitions::kSwapIdle &&
                mProcessorsManager->Incoming()[slot].mHandler)
            {
                LockSlotProcessing(true, slot);
                std::swap(mProcessorsManager->Incoming()[slot], mProcessorsManager->Current()[slot]);
                LockSlotProcessing(false, slot);
                ProcessorSlot retired(std::move(mProcessorsManager->Incoming()[slot]));
                if (retired.mHandler)
                    mProcessorsManager->AddToCacheOrDestroy(std::move(retired));
            }
            // The data streams follow the engine that now plays: their records
            // for its stream count, and the stream parameters' addresses.
            if (ProcessorHandler* handler = mProcessorsManager->GetCurrentHandler(slot);
                handler != nullptr && mProcessDataManager)
            {
                // Before the host's set-up there is no rate yet: the set-up
                // makes the records then.
                const float rate = mProcessorsMixer ? mProcessorsMixer->GetSampleRate() : 0.0f;
                if (rate > 0.0f)
                {
                    LockSlotProcessing(true, slot);
                    mProcessDataManager->ResizeFeedbackStreams(
                        slot, static_cast<uint32_t>(handler->GetFeedbackBuffers().size()), rate);
                    LockSlotProcessing(false, slot);
                }
                // A description that binds two parameters to one stream was
                // refused at the host's set-up already; the commit goes on.
                try
                {
                    PublishFeedbackStreams(slot);
                }
                catch (const std::exception& e)
                {
                    CLog::Log("parameters", kLogError, e.what());
                }
            }
        }
    }
    if (slot == 0)
        return;
    // A further slot (this instrument has slot 0 only).
    if (mProcessDataManager)
        mProcessDataManager->ClearSlotQueues(slot, !IsEngineSwapEnabled());
    SetSlotActive(slot, info->mInstrumentId);
    AfterSlotProcessorsSetUp(slot);
}

void BaseController::SwapSlotSets(uint32_t slot)
{
    SlotHandle set0 = GetSlotHandleForSet(slot, 0);
    SlotHandle set1 = GetSlotHandleForSet(slot, 1);
    if (set0.mSlotInfo->mInstrumentId != set1.mSlotInfo->mInstrumentId)
    {
        mParamMappingMgr.ResetSlot(slot, false);
        SlotInstrumentChangeHook(slot);
    }
    mNotifier.CommitPendingListeners(slot);
    // The loaded set's reserved ids go with its parameters.
    ExchangeSlotReservedIds(slot, true);
    SwapMainSlotParamLists(slot);
    std::swap(set0.mSlotInfo->mInstrumentId, set1.mSlotInfo->mInstrumentId);
    std::swap(set0.mSlotInfo->mChanged, set1.mSlotInfo->mChanged);
    std::swap(set0.mSlotInfo->mInstrumentChanged, set1.mSlotInfo->mInstrumentChanged);
}

// ------------------------------------------------------------ re-notification

void BaseController::RenotifyParamsAfterLoad(int32_t slot, int32_t source, const std::function<void()>& done)
{
    if (slot > 0 && static_cast<uint32_t>(slot) < GetSlotCount())
        GetSlot(static_cast<uint32_t>(slot), 0).second->mRenotifyPending = 1;
    else if (slot == 0)
        for (uint32_t i = 0; i < GetSlotCount(); ++i)
            GetSlot(i, 0).second->mRenotifyPending = 1;
    RenotifyParams(slot, source, done);
}

void BaseController::RenotifyChangedParams(std::vector<uint32_t> ids, int32_t source)
{
    for (uint32_t i = 0; i < GetSlotCount(); ++i)
        GetSlot(i, 0).second->mRenotifyPending = 0;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    SlotRenotification::Facts facts;
    facts.initialised = mInitialised;
    facts.applyingPresetData = mApplyingPresetData;
    facts.pending = true;
    for (const uint32_t id : ids)
    {
        const uint32_t slot = SlotOfParamId(id);
        if (slot >= GetSlotCount())
            continue;
        const BaseParameter* p = FindParamInSlot(id, GetSlotHandleForSet(slot, 0));
        if (p == nullptr)
            continue;
        facts.flags = GetParamDescriptor(id, 0).mFlags;
        const bool internal = (id & kInternalParamBit) != 0;
        if (internal ? SlotRenotification::InternalTakesPart(facts, source)
                     : SlotRenotification::VstTakesPart(facts, source))
            mNotifier.Notify(id, p->GetValue(), source);
    }
}

void BaseController::RenotifyParams(int32_t slot, int32_t source, const std::function<void()>& done)
{
    if (slot == 0 || slot == -1)
    {
        for (uint32_t i = 0; i < GetSlotCount(); ++i)
        {
            const SlotInfo* info = GetSlot(i, 0).second;
            if (info->mRenotifyPending != 0 && info->mInstrumentId != 0)
            {
                RenotifySlotParams(i, source);
                if (done)
                    done();
            }
        }
    }
    else if (static_cast<uint32_t>(slot) < GetSlotCount() && GetSlot(static_cast<uint32_t>(slot), 0).second->mRenotifyPending != 0)
    {
        RenotifySlotParams(static_cast<uint32_t>(slot), source);
        if (done)
            done();
    }
    if (source == kPresetLoading)
    {
        OnPresetLoaded(slot);
        // The announcement of the loaded values ends the load.
        if (mPresetManager && mPresetManager->IsPresetLoading())
            mPresetManager->SetPresetLoading(false, slot);
    }
}

void BaseController::OnPresetLoaded(int32_t slot)
{
    if (slot <= 0)
    {
        // Controllers must catch the loaded values again before they move them.
        GetMidiConfigManager().ResetAllTakeoverStates();
        PresetLoadedHook();
        if (mInitialised && !mApplyingPresetData)
            mPresetLoadedFlag = true;
    }
    else if (mPresetManager && mPresetManager->GetCurrentPreset().GetSlotInstrumentId(static_cast<unsigned>(slot)) <= 0)
    {
        EmptyPartLoadedHook(slot);
    }
    if (!mPresetManager)
        return;
    // The edited part's GUI follows the loaded parts.
    const int32_t edited = mPresetManager->GetEditedSlot();
    if (edited != 0)
    {
        const PresetData& preset = mPresetManager->GetCurrentPreset();
        auto hasPart = [&](unsigned part) {
            return part <= preset.mChildren.size() && preset.mChildren[part - 1].mInstrumentId > 0;
        };
        const bool one = hasPart(1);
        const bool two = hasPart(2);
        LoadPartGUI(one && !two ? 1 : (two && !one ? 2 : edited));
    }
    else
    {
        BuildPartLightGUI(1);
        BuildPartLightGUI(2);
    }
}

void BaseController::RenotifySlotParams(uint32_t slot, int32_t source, const std::function<void()>& done)
{
    std::optional<uint32_t> loading;
    if (slot != 0 && !mApplyingPresetData)
    {
        loading = GetReservedSlotParamId(4, slot); // "PresetLoading"
        if (loading)
        {
            CLog::Log("gui", kLogNotice, "[Controller] set param PresetLoading to 1");
            ParamValue on(1.0f);
            SetParamValue(8, *loading, on);
        }
    }
    const SlotHandle handle = GetSlotHandleForSet(slot, 0);
    handle.mSlotInfo->mRenotifyPending = 0;
    if (slot < GetSlotCount() && handle.mSlotInfo->mInstrumentId != 0)
    {
        const uint32_t base = slot * kSlotIdStride;
        SlotRenotification::Facts facts;
        facts.initialised = mInitialised;
        facts.applyingPresetData = mApplyingPresetData;
        const uint64_t internalCount = handle.mSlot->GetInternalParamCount();
        for (uint32_t i = 0; i < internalCount; ++i)
        {
            const uint32_t id = (base + i) | kInternalParamBit;
            const InternalParam* p = handle.mSlot->GetInternalParam(i | kInternalParamBit);
            if (p == nullptr)
                continue;
            facts.flags = GetParamDescriptor(id, 0).mFlags;
            facts.pending = p->IsChanged();
            if (SlotRenotification::InternalTakesPart(facts, source))
                mNotifier.Notify(id, p->GetValue(), source);
        }
        // Between the two lists: the callable sees the internal values only.
        if (done)
            done();
        const uint64_t vstCount = handle.mSlot->GetVstParamCount();
        for (uint32_t i = 0; i < vstCount; ++i)
        {
            const VstParam* p = handle.mSlot->GetVstParam(i);
            if (p == nullptr)
                continue;
            facts.flags = GetParamDescriptor(base + i, 0).mFlags;
            facts.pending = p->IsChanged();
            if (SlotRenotification::VstTakesPart(facts, source))
                mNotifier.Notify(base + i, p->GetValue(), source);
        }
    }
    if (loading && slot != 0 && !mApplyingPresetData)
    {
        CLog::Log("gui", kLogNotice, "[Controller] set param PresetLoading to 0");
        ParamValue off(0.0f);
        SetParamValue(8, *loading, off);
    }
}

// ------------------------------------------------------------ part GUIs

SlotInfo* BaseController::PartGuiRecord(uint32_t part)
{
    const auto set = static_cast<uint32_t>(GetCurrentSetIndex());
    SlotInfo* info = GetSlot(part, set).second;
    return info != nullptr ? info : GetSlot(0, set).second;
}

void BaseController::LoadPartGUI(int32_t part)
{
    if (!mPresetManager || part < 1 || part > 3)
        return;
    const PresetData& preset = mPresetManager->GetCurrentPreset();
    if (static_cast<size_t>(part) > preset.mChildren.size())
        return;
    const int32_t instrument = preset.mChildren[static_cast<size_t>(part - 1)].mInstrumentId;
    auto* viewComp = dynamic_cast<VuvivViewComp*>(GetViewComponent());
    if (instrument <= 0 || viewComp == nullptr)
        return;
    const std::string name = JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(instrument), true);
    // The record of what the part shows: its slot's, or, beyond the slot
    // count, the main slot's, whose editor shows the part.
    const SlotInfo* info = PartGuiRecord(static_cast<uint32_t>(part));
    const uint32_t request = ++mPartGuiRequest;
    viewComp->Emit<void(int)>("CurrentSlotEdited", static_cast<int>(part));
    // Throws when the browser controller does not exist.
    mPresetManager->GetPresetBrowserController();
    if (info != nullptr && info->mInstrumentUI == name)
    {
        viewComp->Emit<void()>("SlotLoaded");
        viewComp->ShowInstrumentSplash(std::string());
        return;
    }
    const auto slot = static_cast<uint32_t>(part);
    ReleaseSlotGUI(slot, true);
    viewComp->ShowInstrumentSplash(name);
    // The splash is painted while the message loop runs on; the build
    // follows 100 ms later. A later load of a part supersedes this one.
    CallAfterDelay(100, [slot, name, request](BaseController& c) {
        if (request != c.mPartGuiRequest)
            return;
        auto* comp = dynamic_cast<VuvivViewComp*>(c.GetViewComponent());
        if (comp == nullptr)
            return;
        bool failed = false;
        if (c.BuildSlotGUI(slot, false, false))
        {
            if (SlotInfo* target = c.PartGuiRecord(slot))
                target->mInstrumentUI = name;
        }
        else
        {
            CLog::Log("gui", kLogError, "Building gui failed for ", name);
            c.ReleaseSlotGUI(slot, true);
            failed = true;
        }
        comp->Emit<void()>("SlotLoaded");
        comp->ShowInstrumentSplash(std::string());
        if (failed)
            comp->Emit<void()>("CurrentGuiBuildInvalid");
    });
}

// ------------------------------------------------------------ hardware

void BaseController::PrepareToSendToHardware(PresetData& preset, std::vector<JuceKorvaneLib::FileToExport>& resources,
                                             bool convert)
{
    if (convert)
    {
        CLog::Log("pc_comm", kLogDebug, "[PrepareToSendToHardware] Need to convert preset before sending -> ",
                  preset.mId.mName);
        if (mPresetManager)
            if (auto* wrapper = mPresetManager->GetPresetParamWrapper())
            {
                if (const InstrumentParamDesc* desc =
                        InstrumentParamDescArray::Get().FindInstrumentParamDesc(preset.mId.mInstrumentId))
                    for (const ParamDescriptor* d : desc->GetVersionedParams())
                        ConvertVersionedParam(preset, *d, d->mName, 0);
                wrapper->StampInstrumentVersions(preset);
            }
        // The product's converter brings the rest up to date, as a load does.
        SlotParamContext context(this, preset.mId.mInstrumentId, 0u, preset);
        GetVersionnedPresetConverter().Convert(context);
    }
    // The sample files the preset names travel with it.
    if (const std::optional<SampleExportInfo> info = FindSampleExportInfo(preset.mId.mInstrumentId))
        SampleExportHelper::PrepareSamplesForHardware(preset, resources, *info, std::string());
}

} // namespace Korvane::WrapperLib
