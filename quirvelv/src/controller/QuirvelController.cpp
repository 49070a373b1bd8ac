/*
 * Runs the instrument's edit controller and its link to the hardware unit. Parameters change ids
 * through two maps that InitSwFwParamIds fills; the storage services are made on first use under
 * one recursive lock. Slow work leaves the calling thread: scans and audio transfers go to the
 * command queue, the reading of the edit buffer to a thread of its own, and their results return
 * to the message thread through PostIfAlive, which drops them once destruction has begun. The
 * destructor takes the services down in a fixed order, the queue before what its commands use.
 */
#include "QuirvelController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "MultiInstanceManagerImpl.h"
#include "PluginUpdateService.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/UserPresets/BrowserPlaylists.h"
#include "QuirvelPresetBrowserController.h"
#include "SequenceExport.h"
#include "wrapperlib/actions/ControllerActionHost.h"
#include "wrapperlib/VST3/AsyncPresetLoader.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "hwpresets/PresetResourceIndex.h"
#include "hwpresets/QLXPresetConverter.h"
#include "hwpresets/QuirvelPresetHwVstConverter.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"
#include "hwcontent/ContentHost.h"
#include "ui/DeviceSelectorComponent.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerWindow.h"

namespace Korvane::Quirvel {

using HwVstTools::HwParamValue;
using WrapperLib::ParamValue;

namespace {
constexpr int32_t kNoModel = -1;
// Indexed by the model number that RunSpecificActionsOnSync picks: 0 for kQuirvelProductId, 1 for
// kQuirvel49ProductId. The range test in ApplyModelSkin has to match the number of names.
constexpr const char* kSkinNames[] = {"qv-37", "qv-49"};

// The text of a data value: its bytes up to its size or to the first zero
// byte (a path parameter keeps its text zero-padded to its size).
std::string ValueText(const ParamValue& value)
{
    return value.IsData() ? value.GetString() : std::string();
}
} // namespace

QuirvelController::QuirvelController()
    : HwVstTools::HwVstController({{kQuirvelProductId, 0, 1, 0}, {kQuirvel49ProductId, 0, 1, 0}})
{
    SetPresetConverter(std::make_unique<QuirvelPresetHwVstConverter>(this, *this));
    mHardwarePresetState = std::make_unique<HardwarePresetState>();
    // The plug-in update status asks the update service.
    HwVstTools::UseUpdateServiceForPluginStatus();
}

QuirvelController::~QuirvelController()
{
    // From here on, functions queued through PostIfAlive do nothing when their turn comes.
    mAlive->store(false);
    // The editor's widgets listen to this controller's own services (the
    // unit's storage, the link): they go while those still exist.
    DestroyEditor();
    // The main slot's actions keep the action host, a member of this class:
    // they go before it.
    GetMainSlot().ReleaseActions();
    // The browser may outlive this part of the controller (it goes with the
    // preset manager): it leaves the link's listeners while the link exists.
    if (auto* browser = FindPresetBrowserController())
        browser->DetachFromLink();
    // A release of the link running in the background ends first: it stops
    // the transfers that the queued commands below may still be using.
    EndBackgroundUnsync();
    KLOG("controller", kLogDebug, "Closing the command queue");
    // The queue first: it waits for the running command (bounded by that
    // command's own time-outs) and drops the waiting ones, so no command
    // outlives the services it uses.
    mCommandQueue.reset();
    {
        // The reading thread uses this object, and destroying a std::thread that is still joinable
        // ends the program, so it is joined here.
        std::lock_guard<std::mutex> lock(mStateRequestLock);
        if (mStateRequest.joinable())
            mStateRequest.join();
    }
    mPresetResourceIndex.reset();
    mStorageController.reset();
    mFilesystem.reset();
}

// Answers null for a standard exception; any other passes on to CreateInstrument, which catches it
// and answers null itself.
Steinberg::Vst::IEditController* QuirvelController::CreateInstance()
{
    try
    {
        return static_cast<Steinberg::Vst::IEditController*>(new QuirvelController());
    }
    catch (const std::exception& e)
    {
        KLOG("internal", kLogError, "could not create instance of controller\n");
        KLOG("internal", kLogError, e.what());
        return nullptr;
    }
}

void QuirvelController::SetHost(JuceKorvaneLib::IStandaloneHostApp* app)
{
    HwVstTools::HwVstController::SetHost(app);
    // Through the notifier's usual path: to the application, or kept for it.
    auto& notifier = GetStandaloneNotifier();
    notifier.SendInt(kHostDataKey10, 0);
    notifier.SendByte(kHostDataKey12, 0);
}

// Fills the id maps for both directions, then looks up the parameters whose changes
// OnWatchedParamChanged handles and registers them in mWatchedParams.
void QuirvelController::InitSwFwParamIds()
{
    const int32_t instrument = GetSlotInstrumentId(0);
    const auto lookup = [instrument](std::string_view name) {
        return WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(instrument, std::string(name));
    };
    HwVstTools::BindFwParamIds(lookup, fwToSwParamIds, swToFwParamIds);

    // The same lookup, for parameters the product cannot do without.
    const auto FindSwParamId = [&lookup](const char* name) {
        const auto id = lookup(name);
        if (!id)
            throw CException(std::string("[QuirvelController] Parameter not found: ") + name,
                             "Korvane::Quirvel::QuirvelController::InitSwFwParamIds", __LINE__);
        return *id;
    };
    // Pairs each name with the member that receives its id, so another required parameter takes
    // one more row here and its handling in OnWatchedParamChanged.
    const std::pair<const char*, uint32_t*> watched[] = {{"Osc1_Type", &osc1TypeParamId},
                                                         {"Osc1WavetablePath", &osc1WavetablePathParamId},
                                                         {"Osc1SamplePath", &osc1SamplePathParamId},
                                                         {"AudioFileName", &audioFileNameParamId}};
    for (const auto& [name, member] : watched)
    {
        *member = FindSwParamId(name);
        GetParamInterfaceForAction(*member, mWatchedParams);
    }
    // The sequence export is optional, unlike the four above: it needs both parameters, and with
    // one missing neither id is set. Just the request is watched; the data is written by
    // AnswerSequenceExport.
    const auto request = lookup("SeqExportRequest");
    const auto data = lookup("SeqExportData");
    if (request && data)
    {
        seqExportRequestParamId = *request;
        seqExportDataParamId = *data;
        GetParamInterfaceForAction(*request, mWatchedParams);
    }
}

// ------------------------------------------------------------ services

Hardware::IFilesystemProvider& QuirvelController::GetHardwareFilesystem()
{
    // The lock is recursive because GetStorageController calls this method and GetCommandQueue
    // while holding it; a plain mutex would deadlock there. The service is made on the first call
    // and the same object is returned until the destructor resets it.
    std::lock_guard<std::recursive_mutex> lock(mServicesLock);
    if (!mFilesystem)
    {
        const auto cache = std::filesystem::path(Resources::GetInstance().GetResourcesFolder()) / "hw_cache";
        KLOG("controller", kLogInfo, "Using cache dir: ", cache.string());
        mFilesystem = std::make_unique<Hardware::HardwareFilesystem>(static_cast<HwVstTools::HwLink&>(*this));
    }
    return *mFilesystem;
}

Hardware::CommandQueue& QuirvelController::GetCommandQueue()
{
    std::lock_guard<std::recursive_mutex> lock(mServicesLock);
    if (!mCommandQueue)
        mCommandQueue = std::make_unique<Hardware::CommandQueue>(this);
    return *mCommandQueue;
}

Hardware::StorageController& QuirvelController::GetStorageController()
{
    std::lock_guard<std::recursive_mutex> lock(mServicesLock);
    if (!mStorageController)
        mStorageController =
            std::make_unique<Hardware::StorageController>(*this, GetCommandQueue(), GetHardwareFilesystem());
    return *mStorageController;
}

// Throws when there is no manager or no browser yet, and std::bad_cast when the browser is of
// another class; FindPresetBrowserController answers null in these cases.
QuirvelPresetBrowserController& QuirvelController::GetPresetBrowserController()
{
    auto* manager = GetPresetManager();
    JuceKorvaneLib::PresetBrowserController* browser =
        manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return dynamic_cast<QuirvelPresetBrowserController&>(*browser);
}

JuceKorvaneLib::SoundDesignManager::SoundDesignerWindow* QuirvelController::OpenSoundDesignWindow(
    JuceKorvaneLib::IPresetManager* presetManager)
{
    // Without a manager from the caller the controller's own is used; with neither, nothing opens.
    // The opener is kept, so GetSoundDesignWindow can ask it later.
    JuceKorvaneLib::IPresetManager* manager = presetManager != nullptr ? presetManager : GetPresetManagerInterface();
    if (manager == nullptr)
        return nullptr;
    if (!mSoundDesignWindow)
        mSoundDesignWindow = std::make_unique<JuceKorvaneLib::SoundDesignManager::SoundDesignWindowOpener>();
    return mSoundDesignWindow->Open(*manager);
}

JuceKorvaneLib::SoundDesignManager::SoundDesignerWindow* QuirvelController::GetSoundDesignWindow() const
{
    return mSoundDesignWindow ? mSoundDesignWindow->GetWindow() : nullptr;
}

QuirvelPresetBrowserController* QuirvelController::FindPresetBrowserController() const
{
    auto* manager = GetPresetManager();
    return manager != nullptr ? dynamic_cast<QuirvelPresetBrowserController*>(manager->FindPresetBrowserController())
                              : nullptr;
}

void QuirvelController::CreatePresetBrowserController(const std::string& databasePath,
                                                      const std::vector<std::string>& instrumentNames,
                                                      bool /*soundStore*/)
{
    auto* manager = GetPresetManager();
    if (manager == nullptr)
        return;
    // The presets come from the database file (without one the browser has
    // no index); the playlists come when the preset manager starts it.
    auto browser = std::make_unique<QuirvelPresetBrowserController>(databasePath, manager, instrumentNames, *this,
                                                                    JuceKorvaneLib::BrowserDatabaseMakers());
    // The product's browser is also the sound store's controller.
    ConnectSoundStore(*browser);
    GiveBrowserAnnouncer(*browser);
    GiveBrowserKeyboard(*browser);
    // The move empties browser, so the connections above have to be made before it.
    manager->SetPresetBrowserController(std::move(browser));
}

Steinberg::tresult PLUGIN_API QuirvelController::initialize(Steinberg::FUnknown* context)
{
    const Steinberg::tresult result = HwVstTools::HwVstController::initialize(context);
    // The samples manager that the actions file describes is made once the
    // instance has started, over the values of the default preset.
    if (result == Steinberg::kResultOk)
        GetMainSlot().CreatePendingSamplesManager();
    return result;
}

Hardware::PresetResourceIndex& QuirvelController::GetPresetResourceIndex()
{
    std::lock_guard<std::recursive_mutex> lock(mServicesLock);
    if (!mPresetResourceIndex)
    {
        KLOG_LOC("controller", kLogInfo, "Recreating preset resource index");
        // The browser must exist (it throws otherwise); the index reads the
        // bank it keeps in this controller.
        (void)GetPresetBrowserController();
        mPresetResourceIndex = std::make_unique<Hardware::PresetResourceIndex>(*mHardwarePresetState);
    }
    return *mPresetResourceIndex;
}

QuirvelController::ModelSkinSelector& QuirvelController::GetModelSkinSelector()
{
    std::lock_guard<std::recursive_mutex> lock(mServicesLock);
    if (!mModelSkinSelector)
        mModelSkinSelector = std::make_unique<ModelSkinSelector>([this](int32_t model) { ApplyModelSkin(model); });
    return *mModelSkinSelector;
}

// Chooses the editor's skin: model 1 gives "qv-49", while kNoModel or another number outside the
// table leaves the skin as it is.
void QuirvelController::ApplyModelSkin(int32_t model)
{
    // The skins belong to the editor's UI builder; an instance whose editor
    // was never opened has none, and the skin is chosen when it opens.
    if (model < 0 || model > 1)
        return;
    // The editor and its builder belong to the message thread; a choice made
    // elsewhere (the synchronisation's task) is applied there.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        // Posts the same call to the message thread, where the test above passes and the skin is
        // set; if the controller is being destroyed by then, nothing happens.
        PostIfAlive([this, model] { ApplyModelSkin(model); });
        return;
    }
    WrapperLib::GuiBuilder* builder = GetUIBuilder();
    if (builder == nullptr)
    {
        KLOG("gui", kLogDebug, "Model skin ", kSkinNames[model], ": no editor yet");
        return;
    }
    builder->SetSkin(kSkinNames[model]);
}

void QuirvelController::ScanHardwareContent()
{
    // The rescan runs as a queued command, so the caller does not wait for it. Listeners are told
    // afterwards and on the message thread, when the rescan is done.
    GetCommandQueue().Add(
        "Hardware content scan",
        [this](Hardware::CommandQueue&) {
            GetPresetResourceIndex().Rescan();
            PostIfAlive([this] { HardwareContentChanged(); });
        },
        0);
}

void QuirvelController::ConnectHardwareContentChanged(std::function<void()> slot)
{
    HardwareContentChanged.connect(std::move(slot));
}

const WrapperLib::VersionnedPresetConverter& QuirvelController::GetVersionnedPresetConverter()
{
    return QLXPresetConverter::Get();
}

bool QuirvelController::ConvertPreset(JuceKorvaneLib::PresetData& preset)
{
    if (auto* manager = GetPresetManager())
    {
        manager->CheckPresetParamWrapper();
        return manager->GetPresetParamWrapper()->RunPresetConverter(preset, 0, 0);
    }
    KLOG_LOC("comm", kLogWarning, "Cannot convert versioned parameters: no valid preset manager");
    SlotParamContext context(this, preset.mId.mInstrumentId, 0u, preset);
    return QLXPresetConverter::Get().Convert(context);
}

void QuirvelController::PostIfAlive(std::function<void()> function)
{
    // The posted function holds a weak pointer to the flag, not the controller itself. When it
    // runs, the work is dropped if the flag is gone with the controller or was set to false by the
    // destructor, so captures of this are not used after that.
    std::weak_ptr<std::atomic<bool>> alive = mAlive;
    PostToMessageThread([function = std::move(function), alive] {
        if (auto a = alive.lock(); a && a->load())
            function();
    });
}

// ------------------------------------------------------------ hooks

int32_t QuirvelController::ConvertLocalToRemoteId(uint32_t localId, uint32_t& remoteId)
{
    // 0 means a mapped id. An id without a counterpart comes back unchanged with the answer 2,
    // which lets callers choose between using it as it is and refusing it.
    const auto it = swToFwParamIds.find(localId);
    if (it == swToFwParamIds.end())
    {
        remoteId = localId;
        return 2;
    }
    remoteId = it->second;
    return 0;
}

int32_t QuirvelController::ConvertRemoteToLocalId(uint32_t remoteId, uint32_t& localId)
{
    const auto it = fwToSwParamIds.find(remoteId);
    if (it == fwToSwParamIds.end())
    {
        localId = remoteId;
        return 2;
    }
    localId = it->second;
    return 0;
}

void QuirvelController::SpecificActionOnParamReceived(uint32_t localId, float, uint32_t remoteId,
                                                      const Cobwire::DataValue& rawValue)
{
    // The unit's answer to Ping: it marks the application as running, which IsLinkReady asks for.
    if (remoteId == kHwPing)
    {
        SetRemoteAppRunning(true);
        return;
    }
    if (remoteId == kHwNotifyWaveTableFactoryCount)
    {
        {
            // The value is stored and the flag set before the semaphore is signalled, so a thread
            // woken by it finds both in place.
            std::lock_guard<std::mutex> lock(mReceivedValueLock);
            mReceivedParamValue = rawValue;
        }
        mParamValueReceived = 1;
        mParamGetSemaphore.Signal();
        return;
    }
    if (localId == audioFileNameParamId)
        KLOG_LOC("comm", kLogWarning, "Audio File Name received");
}

uint16_t QuirvelController::GetLinkedProductId() const { return GetLinkDeviceDescription().productId; }

Pansync::ConnectionId QuirvelController::GetLinkedConnectionId() const
{
    Pansync::ConnectionId id = GetCurrentConnectionId();
    if (id.productId != 0)
        return id;
    // A connection lent without a chosen id: the unit is known by its
    // connection and its device description.
    if (const auto connection = GetCurrentConnection().lock())
        id = {GetLinkedProductId(), connection->serialNumber, connection->type};
    return id;
}

FirmwareVersion QuirvelController::GetLinkedFirmwareVersion()
{
    const auto id = GetLinkedConnectionId();
    if (id.type != Pansync::ConnectionType::USB || !HwVstTools::MultiInstanceManagerImpl::Exists())
        return {};
    // The version is the one the update controller reads from the unit; an
    // instance without one (on its way out) knows no version, 0.0.0. Setting
    // the connection asks the hardware information service: nothing of that
    // may end the host, an unknown version is the answer then.
    Brindle::FirmwareUpdateController* update = GetFirmwareUpdateController();
    if (update == nullptr)
        return {};
    try
    {
        // The connection is set just when it differs, so repeated questions about the same unit do
        // not set it again. The refresh comes before the reading so that the version is the
        // current one.
        if (!(update->GetConnection() == id))
            update->SetConnection(id);
        update->RefreshDeviceVersion();
        return update->GetCurrentVersion();
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("hwvst.comm.sync", kLogError, "Cannot read the unit's firmware version: ", e.what());
    }
    catch (...)
    {
        KLOG_LOC("hwvst.comm.sync", kLogError, "Cannot read the unit's firmware version");
    }
    return {};
}

bool QuirvelController::CheckRemoteProductVersion()
{
    const FirmwareVersion version = GetLinkedFirmwareVersion();
    const uint16_t productId = GetLinkedProductId();
    const bool accepted = IsSupportedFirmware(productId, version);
    KLOG("hwvst.comm.sync", accepted ? kLogInfo : kLogWarning, "Firmware ", version.major, ".", version.minor, ".",
         version.patch, " of product ", productId, accepted ? " is supported" : " is not supported");
    return accepted;
}

bool QuirvelController::ShouldSendParamToHardware(int32_t source, uint32_t localId, const HwParamValue&)
{
    return IsSourceSentToHardware(source) && swToFwParamIds.count(localId) != 0;
}

bool QuirvelController::NeedToTransmitParamToProcessor(uint32_t localId)
{
    uint32_t remoteId = 0;
    if (ConvertLocalToRemoteId(localId, remoteId) != 0)
    {
        KLOG_LOC("parameters", kLogWarning, "Cannot convert local ID to remote");
        return false;
    }
    return IsHardwareIdForProcessor(remoteId);
}

bool QuirvelController::RunSpecificActionsOnSync()
{
    // The unit answers with its global settings through the normal input path.
    for (uint32_t i = 0; i < kHwGlobalSettingsCount; ++i)
    {
        // The ids are consecutive. One without a local parameter is requested under its hardware
        // id; ConvertLocalToRemoteId hands such an id through unchanged.
        const uint32_t hardwareId = kHwGlobalSettingsFirst + i;
        const auto it = fwToSwParamIds.find(hardwareId);
        RequestParam(it == fwToSwParamIds.end() ? hardwareId : it->second);
    }
    const uint16_t productId = GetLinkedProductId();
    const int32_t model = productId == kQuirvelProductId     ? 0
                          : productId == kQuirvel49ProductId ? 1
                                                             : kNoModel;
    if (model != kNoModel)
        GetModelSkinSelector()(model);
    return true;
}

// True means that the ping was sent, not that the unit answered; the answer arrives in
// SpecificActionOnParamReceived.
bool QuirvelController::Ping()
{
    // Held for the call: a link dropped meanwhile cannot free it under us.
    const auto transferer = HoldTransferer();
    if (transferer == nullptr)
        return false;
    // The unit's "Ping" report marks its application as running.
    return transferer->SendPing(int16_t{0}).IsOk();
}

bool QuirvelController::IsLinkReady()
{
    // Does not wait for the state lock, so false can also mean that the lock was busy;
    // TryReadStorageReady tells the two cases apart.
    if (!TryLockState())
        return false;
    const bool ready = GetInstanceState() == 1 && IsRemoteAppRunning();
    UnlockState();
    return ready;
}

// False means the lock was busy and leaves ready untouched; true means ready holds a fresh answer.
bool QuirvelController::TryReadStorageReady(bool& ready)
{
    if (!TryLockState())
        return false;
    ready = GetInstanceState() == 1 && IsRemoteAppRunning();
    UnlockState();
    return true;
}

void QuirvelController::PushStateToHardware()
{
    if (!IsLinkReady())
        return;
    const JuceKorvaneLib::PresetData preset = GetCurrentPresetData();
    if (auto* browser = FindPresetBrowserController())
        browser->TransferPresetToHardware(preset);
    else
        KLOG("comm", kLogWarning, "No preset browser controller: the preset is not sent to the unit");
}

void QuirvelController::PullStateFromHardware() { StartStateRequest(false); }

void QuirvelController::RequestStateFromHardware() { StartStateRequest(true); }

// Reads the unit's edit buffer on a thread of its own and, if it holds a preset with a name and a
// pack, loads it into the instance on the message thread. A call during a reading returns without
// starting another.
void QuirvelController::StartStateRequest(bool checkTwice)
{
    if (!IsLinkReady() || (checkTwice && !IsLinkReady()))
        return;
    // Guards the test and the start together, so two callers cannot both start a thread; the
    // destructor takes the same lock to join.
    std::lock_guard<std::mutex> lock(mStateRequestLock);
    if (mStateRequestRunning.load())
        return; // one reading at a time
    // A finished thread stays joinable until joined, and assigning to a joinable std::thread ends
    // the program. The running flag is cleared as its last step, so this wait is short.
    if (mStateRequest.joinable())
        mStateRequest.join();
    // Set before the thread starts, so WaitForStateRequest called right afterwards does not take
    // the request for finished.
    mStateRequestRunning = true;
    mStateRequest = std::thread([this] {
        JuceKorvaneLib::PresetData retrieved;
        const bool ok = RetrievePreset(kEditBufferIndex, retrieved) && !retrieved.mId.mName.empty() &&
                        !retrieved.mId.mPack.empty();
        if (ok)
        {
            mHardwarePreset = retrieved;
            PostIfAlive([this] {
                if (auto* browser = FindPresetBrowserController())
                    browser->MarkLoadedFromHardware(false);
                if (auto* manager = GetPresetManager())
                {
                    // The current preset has no file any more: the load that
                    // follows (with no file either) is the current request.
                    if (auto* loader = manager->GetAsyncLoader())
                        loader->ResetCurrentRequest();
                    JuceKorvaneLib::PresetLoadRequest request;
                    request.setIndex = 1;
                    JuceKorvaneLib::PresetData preset = mHardwarePreset;
                    manager->LoadPreset(preset, request, 0);
                }
            });
        }
        else
            KLOG("comm", kLogInfo, "The unit's edit buffer was not taken: the instance's preset stays");
        // The reading is over here, but the posted load may still be waiting for the message
        // thread; a true answer of WaitForStateRequest does not mean that the preset is loaded.
        mStateRequestRunning = false;
    });
}

bool QuirvelController::WaitForStateRequest(uint32_t timeoutMs)
{
    // Looks at the flag about every 5 ms. With no request running the answer is true at once; with
    // one running and a timeout of 0 it is false at once. The steady clock keeps changes of the
    // system time out of the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (mStateRequestRunning.load())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// ------------------------------------------------------------ oscillator 1 files

std::string QuirvelController::CurrentParamText(uint32_t id)
{
    uint32_t size = 0;
    const void* data = nullptr;
    GetSlotParamData(id, size, data);
    if (data == nullptr || size == 0)
        return {};
    const auto* text = static_cast<const char*>(data);
    // Stops at the first zero byte or at the size, so the data needs no terminator: "a.wav"
    // followed by three zero bytes gives 5 characters.
    return std::string(text, std::find(text, text + size, '\0'));
}

void QuirvelController::AnswerSequenceExport()
{
    const int32_t instrument = GetSlotInstrumentId(0);
    const auto& table = WrapperLib::InstrumentParamDescArray::Get();
    // A stepped parameter's value index, from its normalized value over its
    // `last` + 1 values.
    const auto index = [&](const std::string& name, int last) {
        // A name the description lacks counts as index 0, so a missing Seq_Length gives a length
        // of 1.
        const auto id = table.GetParamIdFromName(instrument, name);
        if (!id)
            return 0;
        // Rounds to the nearest step rather than cutting off: Seq_Gate at 0.5 gives 0.5 * 98 = 49,
        // and 50 percent after the 1 is added below; 15/63 for Seq_Length comes back as 15 even if
        // the float lies slightly under it.
        return static_cast<int>(std::lround(BaseController::GetFloatParamValue(*id) * static_cast<float>(last)));
    };
    SequenceSnapshot snapshot;
    for (int s = 0; s < kSequenceSteps; ++s)
    {
        const std::string step = "_S" + std::to_string(s);
        SequenceStep& st = snapshot.steps[static_cast<std::size_t>(s)];
        st.on = index("StepState" + step, 1) == 1;
        for (int n = 0; n < kSequenceNotesPerStep; ++n)
        {
            const std::string slot = step + "_I" + std::to_string(n);
            // Names are built like "Pitch_S0_I2". Pitch runs over 0 to 128, velocity over 0 to
            // 127, and the length is moved up by one to 1 to 128.
            st.notes[static_cast<std::size_t>(n)] = {index("Pitch" + slot, 128), index("Velo" + slot, 127),
                                                     1 + index("Length" + slot, 127)};
        }
    }
    snapshot.length = 1 + index("Seq_Length", 63);
    snapshot.division = index("Seq_TimeDiv", 14);
    snapshot.gatePercent = 1 + index("Seq_Gate", 98);
    const std::vector<uint8_t> records = BuildSequenceRecords(snapshot);
    ParamValue value;
    value.SetData(records.data(), records.size());
    // InitSwFwParamIds does not register this parameter as watched, so the writing does not come
    // back as a new request.
    SetParamValue(HwVstTools::kSourceInternal, seqExportDataParamId, value);
}

// Routes a change of a watched parameter: an export request is answered, a file or type change of
// oscillator 1 may send audio to the unit, and other changes go on to OnControlParamChanged.
void QuirvelController::OnWatchedParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    // The normalized value counts as a request from 0.5 up, so setting it back to 0 does not
    // export again.
    if (id == seqExportRequestParamId && value.IsFloat() && value.GetFloat() >= 0.5f)
        AnswerSequenceExport();
    const bool watched = id == osc1TypeParamId || id == osc1WavetablePathParamId || id == osc1SamplePathParamId ||
                         id == audioFileNameParamId;
    if (!watched || !IsLinkReady())
    {
        OnControlParamChanged(id, value, source);
        return;
    }
    // A changed type is taken from the notice itself; for the other parameters the type in force
    // is read, because it decides whether their path matters.
    const int32_t type = Osc1TypeFromNormalized(id == osc1TypeParamId && value.IsFloat()
                                                    ? value.GetFloat()
                                                    : BaseController::GetFloatParamValue(osc1TypeParamId));
    const bool wavetable = type == kOsc1WavetableType;
    const bool sample = IsOsc1SampleType(type);
    // A path counts when the type in force uses it: a new sample path while the type is wavetable
    // sends no audio, but a later switch to a sample type picks it up through CurrentParamText.
    const bool audio = (id == osc1TypeParamId && (wavetable || sample)) ||
                       (wavetable && id == osc1WavetablePathParamId) || (sample && id == osc1SamplePathParamId);
    if (audio)
    {
        const std::string path = id == osc1TypeParamId
                                     ? CurrentParamText(wavetable ? osc1WavetablePathParamId : osc1SamplePathParamId)
                                     : ValueText(value);
        if (!path.empty())
        {
            KLOG_LOC("comm", kLogDebug, "Load audio in hw: controller source: ", SourceName(source), "(", source, ")");
            if (source != HwVstTools::kSourcePresetLoading && source != kSourceAudioUnsent)
                LoadAudioInHw(type, Hardware::LocalPath(std::filesystem::u8path(path)));
        }
        return;
    }
    if (id == audioFileNameParamId)
    {
        // A name without a root directory is ignored; a full remote path is turned into a local
        // one for the path parameters.
        const std::string text = value.GetString();
        if (text.empty() || !HasRootDirectory(text))
            return;
        UseHardwareAudioFile(Hardware::RemotePath(std::filesystem::u8path(text)));
    }
    OnControlParamChanged(id, value, source);
}

// Queues the transfer of one file and then tells the unit to use it. A newer call cancels the
// older one, so quick browsing need not send every file passed.
void QuirvelController::LoadAudioInHw(int32_t oscType, const Hardware::LocalPath& localPath)
{
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(mAudioSendLock);
        if (mAudioSendCancel)
            mAudioSendCancel->store(true);
        mAudioSendCancel = cancel;
    }
    // A path that mirrors one on the unit goes back to that place; other files get a user path for
    // this oscillator type.
    const auto mirrored = localPath.ToRemotePath();
    const Hardware::RemotePath remote =
        mirrored ? *mirrored : localPath.ToUserRemotePath(static_cast<uint16_t>(oscType));
    GetCommandQueue().Add(
        "Sending " + Hardware::QuotedText(remote.GetName()),
        [this, localPath, cancel, remote](Hardware::CommandQueue&) {
            const auto cancelled = [&] {
                if (!cancel->load())
                    return false;
                KLOG("comm", kLogDebug, "Cancelled loading of ", Hardware::QuotedText(localPath.ToString()));
                return true;
            };
            if (cancelled())
                return;
            Hardware::RemotePath named = remote;
            // A file already on the unit is not sent again. Otherwise it goes to the rebased path,
            // and named follows, because the unit must be told where the file really is.
            if (!GetStorageController().ExistsOnRemote(named))
            {
                const Hardware::RemotePath target = named.Rebase(true);
                KLOG("comm", kLogInfo, "Sending ", localPath.ToString(), " -> ", target.ToString());
                if (cancelled())
                    return;
                // The flag is read between the steps, so it does not interrupt an upload that has
                // begun; the test after it then keeps the outdated name from reaching the unit.
                GetHardwareFilesystem().Upload(target, localPath);
                named = target;
                KLOG("comm", kLogInfo, "  Done: ", localPath.ToString(), " -> ", target.ToString());
            }
            if (cancelled())
                return;
            // Posted after the upload, so that the unit is not given a name it cannot open yet.
            PostIfAlive([this, text = named.ToString()] {
                HwParamValue value;
                value.isData = true;
                value.data = text;
                SendParam(audioFileNameParamId, value);
            });
        },
        0);
}

void QuirvelController::UseHardwareAudioFile(const Hardware::RemotePath& remotePath)
{
    // Ignores a path without a local equivalent or of unknown kind, as the kind decides which of
    // the two path parameters is set.
    const auto local = remotePath.ToLocalPath();
    if (!local || !remotePath.GetKind())
        return;
    const uint32_t id =
        *remotePath.GetKind() == Hardware::ContentKind::Wavetable ? osc1WavetablePathParamId : osc1SamplePathParamId;
    const std::string text = local->GetPath().string();
    ParamValue value;
    value.SetData(text.data(), text.size());
    SetParamValueIfChanged(HwVstTools::kSourceInternal, id, value);
}

// ------------------------------------------------------------ preset host

const WrapperLib::ParamDescriptor& QuirvelController::DescriptorOf(uint32_t localId)
{
    return GetParamDescriptor(localId);
}

std::optional<std::string> QuirvelController::CurrentInstrumentVersion()
{
    // No version is known without a preset manager or without a description for the main slot's
    // instrument.
    if (GetPresetManager() == nullptr)
        return std::nullopt;
    const auto* desc = WrapperLib::InstrumentParamDescArray::Get().FindInstrumentParamDesc(GetSlotInstrumentId(0));
    if (desc == nullptr)
        return std::nullopt;
    return desc->GetInstrumentVersion();
}

void QuirvelController::ShowMessageAsync(const std::string& title, const std::string& text)
{
    // The text is logged at once on the calling thread, so it is kept even where no window is up
    // to show the box.
    KLOG("gui", kLogWarning, title, ": ", text);
    PostIfAlive([title, text] {
        // Only where a window of the plug-in or its host is up.
        if (juce::TopLevelWindow::getNumTopLevelWindows() > 0)
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, juce::String(title),
                                                   juce::String(text));
    });
}

} // namespace Korvane::Quirvel
