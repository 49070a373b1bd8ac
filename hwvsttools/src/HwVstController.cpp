#include "HwVstController.h"

#include <atomic>
#include <chrono>
#include <future>

#include "HwVstRemoteController.h"
#include "MultiInstanceManagerImpl.h"
#include "ParamConverter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::HwVstTools {

using WrapperLib::ParamValue;

using SyncNames::kControlNames;

HwVstController::HwVstController(std::vector<ModelRecord> models) : HwLink(models)
{
    MultiInstanceManagerImpl::GetInstance().Init(models, Pansync::kConnectionManager);
    SetPinPromptFactory(&CreatePinPromptWindow);
    CreateUpdateController();
}

void HwVstController::CreateUpdateController()
{
    CLog::Log("init", kLogInfo, "UpdateControllerFactory: create instance of type kFirmwareUpdater");
    auto& manager = MultiInstanceManagerImpl::GetInstance();
    mUpdateController = std::make_unique<Brindle::FirmwareUpdateController>(manager.GetConnectionManager());
    mUpdateControllerManager = manager.GetGeneration();
    mUpdateController->stateListeners.insert(this);
}

void HwVstController::DropUpdateController()
{
    if (!mUpdateController)
        return;
    // A connection manager of a manager that is gone is not told anything.
    if (!MultiInstanceManagerImpl::Exists() ||
        MultiInstanceManagerImpl::GetInstance().GetGeneration() != mUpdateControllerManager)
        mUpdateController->ForgetConnectionManager();
    mUpdateController.reset();
}

void HwVstController::OnUpdateStateChanged(const Brindle::UpdateState& state)
{
    WriteListParam(mControlIds[kFwUpdateState], state);
    HwLink::OnUpdateStateChanged(state);
}

std::optional<int32_t> HwVstController::RunFileUpdate(const std::string& path)
{
    if (!mUpdateController)
        return std::nullopt;
    // One update at a time: one asked for while this instance updates is refused.
    if (mUpdateController->GetMode() == Brindle::Updating)
    {
        KLOG("usb.update", kLogWarning, "A firmware update already runs; the update from ", path, " is refused.");
        return std::nullopt;
    }
    Brindle::Result out;
    mUpdateController->RunUpdate(out, Brindle::FromFile, path);
    return out.code;
}

void HwVstController::RunOffMessageThread(std::function<void()> job)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        LaunchBackground(std::move(job));
    else
        job();
}

void HwVstController::LaunchBackground(std::function<void()> job)
{
    auto state = mBackgroundUnsync;
    juce::Thread::launch([state, job = std::move(job)] {
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->closed)
                return; // the controller is going
            ++state->running;
        }
        job();
        std::lock_guard<std::mutex> lock(state->mutex);
        --state->running;
        state->done.notify_all();
    });
}

HwVstController::~HwVstController()
{
    mAlive->store(false);
    EndBackgroundUnsync();
    // The hardware console drives this link: it leaves before the link does.
    ReleaseRemoteController();
    stopTimer(kSettleTimer);
    stopTimer(kUnsyncTimer);
    ShutdownLink();
    ClosePinPrompt();
    // The manager's notifications of a registered instance, which may still be
    // telling the update controller about the unit, end first; the update
    // controller then forgets a connection manager the last instance took
    // with it.
    if (IsRegistered())
        MultiInstanceManagerImpl::UnregisterIfExists(this);
    DropUpdateController();
}

void HwVstController::EndBackgroundUnsync()
{
    std::unique_lock<std::mutex> lock(mBackgroundUnsync->mutex);
    mBackgroundUnsync->closed = true;
    mBackgroundUnsync->done.wait(lock, [this] { return mBackgroundUnsync->running == 0; });
}

Steinberg::tresult PLUGIN_API HwVstController::initialize(Steinberg::FUnknown* context)
{
    startTimer(kSettleTimer, kSettleIntervalMs);
    // The manager the constructor initialised may have gone with the last
    // instance that terminated meanwhile: a new one gets its connection
    // manager here, and the update controller follows it.
    auto& manager = MultiInstanceManagerImpl::GetInstance();
    manager.Init(GetModels(), Pansync::kConnectionManager);
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(mBackgroundUnsync->mutex);
        closed = mBackgroundUnsync->closed;
    }
    if (closed) // initialised again after terminate
        mBackgroundUnsync = std::make_shared<BackgroundUnsync>();
    if (!mUpdateController || mUpdateControllerManager != manager.GetGeneration())
    {
        DropUpdateController();
        CreateUpdateController();
    }
    const auto result = MultiSlotController::initialize(context);
    InitSwFwParamIds();
    GetPresetConverter()->Initialize();
    const int32_t instrument = GetSlotInstrumentId(0);
    for (int i = 0; i < kControlCount; ++i)
    {
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(instrument, kControlNames[i]);
        if (!id)
            throw CException(std::string("[HwVstController] Some parameters are missing (") + kControlNames[i] + ").",
                             "Korvane::HwVstTools::HwVstController::initialize", __LINE__);
        mControlIds[static_cast<size_t>(i)] = static_cast<int32_t>(*id);
    }
    SetSyncMode(DecodeListIndex(static_cast<uint32_t>(mControlIds[kSyncMode]),
                                BaseController::GetFloatParamValue(static_cast<uint32_t>(mControlIds[kSyncMode]))));
    // The sync mode outlives the instance as a preference of the main slot.
    if (const auto* slot = GetSlot(0, 0).first)
        for (const auto& [name, value] : slot->GetFloatPreferences())
            if (name == kControlNames[kSyncMode])
            {
                SetSyncMode(static_cast<int32_t>(value));
                WriteFloatParam(mControlIds[kSyncMode], value);
                break;
            }
    RegisterController(mControlIds[kSyncInstance], &mControlListener);
    RegisterController(mControlIds[kSyncMode], &mControlListener);
    WriteListParam(mControlIds[kFwUpdateState], mUpdateController ? mUpdateController->GetMode() : 0);
    MultiInstanceManagerImpl::GetInstance().Register(GetRegistration());
    RegisterVersionCommand();
    return result;
}

Steinberg::tresult PLUGIN_API HwVstController::terminate()
{
    mTerminating = true;
    StopMessageThreadWork();
    stopTimer(kSettleTimer);
    stopTimer(kUnsyncTimer);
    // The link ends before the instance leaves the manager: the last instance
    // takes the manager, its connections and the USB library with it, and no
    // transport of this link may run on after that.
    EndBackgroundUnsync();
    ShutdownLink();
    // Its notifications end before the update controller goes (see the destructor).
    MultiInstanceManagerImpl::UnregisterIfExists(this);
    GetRegistration().registered = false;
    DropUpdateController();
    return MultiSlotController::terminate();
}

Steinberg::tresult PLUGIN_API HwVstController::setState(Steinberg::IBStream* state)
{
    Steinberg::tresult result = Steinberg::kResultOk;
    if (GetSettleResult() != 1)
    {
        const uint64_t before = GetHostStatesPosted();
        result = MultiSlotController::setState(state);
        const uint64_t posted = GetHostStatesPosted();
        if (posted != before)
        {
            // The state is applied on the message thread. Without a unit
            // around, the link only shows its state again once it is in
            // place (HostStateApplied); with one, the link acts on the
            // restored state here, as soon as it is in place.
            if (!UnitAround())
            {
                mFollowUpTo.store(posted);
                FollowAppliedState(GetHostStatesApplied());
                return result;
            }
            WaitForPostedHostCalls();
        }
    }
    FollowRestoredState();
    return result;
}

void HwVstController::HostStateApplied(uint64_t count)
{
    mHostStateRestored.store(true);
    MultiSlotController::HostStateApplied(count);
    FollowAppliedState(count);
}

bool HwVstController::HasLoadedPreset() const
{
    if (IsPresetLoadedFlagSet() || mHostStateRestored.load())
        return true;
    auto* manager = GetPresetManager();
    return manager != nullptr && (manager->IsPresetLoading() || IsPresetManagerFlagSet());
}

void HwVstController::FollowAppliedState(uint64_t applied)
{
    // Once per state, by whichever comes first once it is in place.
    uint64_t waiting = mFollowUpTo.load();
    while (waiting != 0 && waiting <= applied)
        if (mFollowUpTo.compare_exchange_weak(waiting, 0))
        {
            FollowRestoredState();
            return;
        }
}

bool HwVstController::UnitAround()
{
    return GetInstanceState() == 1 || !MultiInstanceManagerImpl::GetInstance().GetConnections().empty();
}

void HwVstController::FollowRestoredState()
{
    if (GetSettleResult() == 2 || !IsStandaloneHost())
        PushStateToHardware();
    const int32_t id = mControlIds[kInstanceState];
    if (id == kNoControlId)
        return;
    const bool savedSynchronised =
        DecodeListIndex(static_cast<uint32_t>(id), BaseController::GetFloatParamValue(static_cast<uint32_t>(id))) == 1;
    // The restored value only says that the project was saved synchronised:
    // the parameter shows the link as it is until a request has bound a
    // unit, so a refused or failed request never leaves it "Synchronized".
    MirrorInstanceState();
    if (savedSynchronised)
        RequestFirstConnection();
}

bool HwVstController::SetParamValue(int32_t source, uint32_t id, ParamValue& value)
{
    if (static_cast<int32_t>(id) == mControlIds[kSyncMode] && !value.IsData())
    {
        SetSyncMode(DecodeListIndex(id, value.GetFloat()));
        return MultiSlotController::SetParamValue(source, id, value);
    }
    bool sender = false;
    HwParamValue copy;
    // The audio thread never takes a lock: its changes are not forwarded here.
    if (!IsOnAudioThread() && !mSendGuard.load() && TryLockState())
    {
        const bool linked = GetInstanceState() == 1 && IsRemoteAppRunning();
        UnlockState();
        if (linked)
        {
            copy.isData = value.IsData();
            if (copy.isData)
            {
                const void* bytes = nullptr;
                uint32_t size = 0;
                value.GetData(bytes, size);
                copy.data.assign(static_cast<const char*>(bytes), size);
            }
            else
                copy.number = value.GetFloat();
            if (ShouldSendParamToHardware(source, id, copy))
            {
                mSendGuard = true;
                sender = true;
            }
        }
    }
    const bool result = MultiSlotController::SetParamValue(source, id, value);
    if (sender)
    {
        SendParam(id, copy);
        mSendGuard = false;
    }
    return result;
}

void HwVstController::ReleaseBinding() { MultiInstanceManagerImpl::ReleaseBindingIfExists(this); }

void HwVstController::RequestFirstConnection() { MultiInstanceManagerImpl::GetInstance().RequestFirstConnection(this); }

void HwVstController::timerCallback(int timerId)
{
    if (timerId == kSettleTimer)
    {
        stopTimer(kSettleTimer);
        Settle();
    }
    else if (timerId == kUnsyncTimer)
    {
        stopTimer(kUnsyncTimer);
        // A controller that is going unsynchronises itself.
        LaunchBackground([this] { Unsynchronize(); });
    }
}

void HwVstController::RunOnMessageThreadAndWait(const std::function<void()>& function)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        function();
        return;
    }
    // The function usually refers to the caller's locals. A call that has not
    // started when the wait runs out is abandoned so it never runs on a gone
    // frame; one that already started is waited for to its end.
    enum : int { kPending = 0, kRunning = 1, kAbandoned = 2 };
    struct Call
    {
        std::promise<void> done;
        std::atomic<int> state{kPending};
    };
    auto call = std::make_shared<Call>();
    auto future = call->done.get_future();
    juce::MessageManager::callAsync([function, call] {
        int expected = kPending;
        if (!call->state.compare_exchange_strong(expected, kRunning))
            return;
        try
        {
            function();
        }
        catch (...)
        {
            call->done.set_value();
            throw;
        }
        call->done.set_value();
    });
    // Bounded: a message thread that is gone or stuck does not hang the unit's command.
    if (future.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return;
    int expected = kPending;
    if (!call->state.compare_exchange_strong(expected, kAbandoned))
        future.wait();
}

int32_t HwVstController::DecodeListIndex(uint32_t id, float value) const
{
    const auto count = static_cast<int32_t>(GetParamDescriptor(id).GetItemList().mNames.size());
    if (count <= 1)
        return 0;
    return static_cast<int32_t>(std::lround(value * static_cast<float>(count - 1)));
}

ParamRange HwVstController::GetParamRange(uint32_t localId)
{
    return ParamConverter::RangeOf(GetParamDescriptor(localId));
}

std::string HwVstController::GetParamName(uint32_t localId) { return GetParamDescriptor(localId).mName; }

void HwVstController::ApplyParamFromHardware(int32_t source, uint32_t localId, const HwParamValue& value)
{
    ParamValue v(value.number);
    if (value.isData)
        v.SetData(value.data.data(), value.data.size());
    if (source == kSourceHardwareNotification)
        PostToMessageThread([this, source, localId, v]() mutable { SetParamValue(source, localId, v); });
    else
        SetParamValue(source, localId, v);
}

void HwVstController::PostToMessageThread(std::function<void()> function)
{
    std::weak_ptr<std::atomic<bool>> alive = mAlive;
    juce::MessageManager::callAsync([function = std::move(function), alive] {
        if (auto a = alive.lock(); a && a->load())
            function();
    });
}

// The link's own writes show what the link is (its instance state, its sync
// attempt, the update, the sync mode read back from the preferences): they
// are internal changes. They are no edit of the sound: the control
// parameters are kept out of presets and leave the current preset unmarked
// (the instrument description says so), so the undo history records nothing
// and the preset stays as it is.
void HwVstController::WriteListParam(int32_t id, int32_t index)
{
    if (id == kNoControlId)
        return;
    const auto count = static_cast<int32_t>(GetParamDescriptor(static_cast<uint32_t>(id)).GetItemList().mNames.size());
    ParamValue v(count <= 1 ? 0.f : static_cast<float>(index) / static_cast<float>(count - 1));
    MultiSlotController::SetParamValue(kSourceInternal, static_cast<uint32_t>(id), v);
}

void HwVstController::WriteFloatParam(int32_t id, float value)
{
    if (id == kNoControlId)
        return;
    ParamValue v(value);
    MultiSlotController::SetParamValue(kSourceInternal, static_cast<uint32_t>(id), v);
}

std::unique_ptr<WrapperLib::RemoteController> HwVstController::CreateRemoteController()
{
    return std::make_unique<HwVstRemoteController>(this);
}

void HwVstController::WriteInstanceStateParam(int32_t state) { WriteListParam(mControlIds[kInstanceState], state); }

void HwVstController::WriteSyncAttemptParam(int32_t index)
{
    WriteListParam(mControlIds[kSyncAttemptInProgress], index);
}

void HwVstController::StartSettleTimer()
{
    std::weak_ptr<std::atomic<bool>> alive = mAlive;
    const auto start = [this, alive] {
        if (auto a = alive.lock(); a && a->load())
            startTimer(kSettleTimer, kSettleIntervalMs);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        start();
    else
        juce::MessageManager::callAsync(start);
}

void HwVstController::StartUnsyncTimer()
{
    std::weak_ptr<std::atomic<bool>> alive = mAlive;
    const auto start = [this, alive] {
        if (auto a = alive.lock(); a && a->load())
            startTimer(kUnsyncTimer, kUnsyncIntervalMs);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        start();
    else
        juce::MessageManager::callAsync(start);
}

bool HwVstController::IsUnsyncTimerRunning() const { return isTimerRunning(kUnsyncTimer); }

void HwVstController::OnControlParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    if (value.IsData())
        return;
    if (static_cast<int32_t>(id) == mControlIds[kSyncInstance])
    {
        if (source < kSourceFirstAvailable)
            return;
        const auto requested = static_cast<int32_t>(std::lround(value.GetFloat()));
        if (requested == GetInstanceState())
            return;
        if (requested == 1 && !IsSyncAttemptBusy())
            RequestFirstConnection();
        else if (requested == 0)
            ReleaseLink();
    }
    else if (static_cast<int32_t>(id) == mControlIds[kSyncMode])
    {
        if (source >= kSourceFirstAvailable)
            SendParamsToSlotProcessor(0, id);
        SetSyncMode(DecodeListIndex(id, value.GetFloat()));
    }
}

} // namespace Korvane::HwVstTools
