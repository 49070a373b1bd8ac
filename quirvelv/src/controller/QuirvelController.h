#pragma once
// The product's controller: one per plug-in instance. It is the hardware
// link for the two models of the unit, answers the link's product hooks
// (parameter ids, normalisation, firmware check, ping, the edit buffer, the
// unit's global settings), routes the oscillator 1 audio file to the unit,
// and owns, created on first use, the services that work on the unit's
// storage: the command queue, the hardware filesystem, the storage
// controller and the preset resource index.
#include <boost/signals2/signal.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <juce_gui_basics/juce_gui_basics.h>

#include "HwVstController.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "QuirvelHwRouting.h"
#include "cobwire/Semaphore.h"
#include "hwpresets/IHwPresetHost.h"
#include "hwstorage/StorageController.h"

namespace Korvane::Quirvel {

namespace Hardware {
class CommandQueue;
class IFilesystemProvider;
class PresetResourceIndex;
} // namespace Hardware

class QuirvelPresetBrowserController;
class HardwarePresetState;
class IContentHost;

} // namespace Korvane::Quirvel

namespace Korvane::Brindle {
class IUpdateController;
} // namespace Korvane::Brindle

namespace Korvane::HwVstTools {
class DeviceSelectorComponent;
class IDeviceSelectorHost;
} // namespace Korvane::HwVstTools

namespace Korvane::WrapperLib {
class ControllerActionHost;
} // namespace Korvane::WrapperLib

namespace Korvane::JuceKorvaneLib::SoundDesignManager {
class SoundDesignerWindow;
class SoundDesignWindowOpener;
} // namespace Korvane::JuceKorvaneLib::SoundDesignManager

namespace Korvane::Quirvel {

class QuirvelController : public HwVstTools::HwVstController, public IHwPresetHost, public Hardware::IStorageHost
{
public:
    static constexpr int32_t kPresetDataSize = 3424;
    static constexpr int32_t kPresetMetadataSize = 128;
    static constexpr int32_t kProductSizeConstant = 512;
    // Remote index of the unit's edit buffer.
    static constexpr int32_t kEditBufferIndex = -1;

    // Applies the editor skin of a hardware model: 0 the keyboard model
    // ("qv-37"), 1 the 49-key model ("qv-49"), on the message thread (posted
    // there when called on another). Nothing happens while the instance has
    // no editor.
    class ModelSkinSelector
    {
    public:
        explicit ModelSkinSelector(std::function<void(int32_t)> apply) : mApply(std::move(apply)) {}
        void operator()(int32_t model) const { mApply(model); }

    private:
        std::function<void(int32_t)> mApply;
    };

    // The two models of the unit: keepalive off, parameter sync on, no
    // network discovery; the product's preset converter.
    QuirvelController();
    ~QuirvelController() override;

    // The class factory's entry: a new controller, or null (logged) when its
    // construction throws.
    static Steinberg::Vst::IEditController* CreateInstance();

    // Host data keys the product publishes when the stand-alone application
    // attaches: key 10 carries a 32-bit 0, key 12 a single byte 0.
    static constexpr int32_t kHostDataKey10 = 10;
    static constexpr int32_t kHostDataKey12 = 12;
    void SetHost(JuceKorvaneLib::IStandaloneHostApp* app) override;

    // Binds the unit's parameter ids to the plug-in's by name and looks up
    // the parameters whose changes the product watches.
    void InitSwFwParamIds() override;

    // --- services, created on first use, alive until the controller ends ---
    Hardware::IFilesystemProvider& GetHardwareFilesystem();
    Hardware::StorageController& GetStorageController();
    Hardware::CommandQueue& GetCommandQueue();
    Hardware::PresetResourceIndex& GetPresetResourceIndex();
    // The preset manager's browser controller as the product's; throws
    // std::runtime_error when there is none yet, std::bad_cast when it is
    // of another class.
    QuirvelPresetBrowserController& GetPresetBrowserController();
    // The same, null when there is none (or of another class).
    QuirvelPresetBrowserController* FindPresetBrowserController() const;
    // What the browser keeps for queued commands and the preset index.
    HardwarePresetState& GetHardwarePresetState() { return *mHardwarePresetState; }
    // Sends a slot command of the unit (hardware id, SlotParamValue), the
    // id first mapped through RemapHardwareId; true when the unit took it.
    bool SendSlotParam(uint32_t hardwareId, uint16_t slot);
    // The normalized value a slot parameter carries: slot times 1/511 taken
    // as a 32-bit float, so that slot 511 is exactly 1.
    static float SlotParamValue(uint16_t slot) { return static_cast<float>(slot) * kSlotParamStep; }
    static constexpr float kSlotParamStep = 0.0019569471f;
    // The id the unit knows a hardware id by: the product's table of
    // remapped hardware ids, an id absent from it unchanged.
    static uint32_t RemapHardwareId(uint32_t hardwareId);
    // True when the link is synchronised and the unit's application runs;
    // false at once while the link's state is being changed.
    bool IsHardwareReady() { return IsLinkReady(); }
    // Reads a ".qrvdump" backup into the browser's backups; false when it
    // cannot be read or converted.
    bool ImportHardwareBackup(const std::filesystem::path& file);

    // --- the editor ---
    // The "Sound Design Manager" window that the preset toolbar's menu opens:
    // over the given preset manager (the controller's own when none), only in
    // the sound-design or the validator-only mode; a new opening replaces the
    // window, its close button ends it. Null when it does not open.
    JuceKorvaneLib::SoundDesignManager::SoundDesignerWindow* OpenSoundDesignWindow(
        JuceKorvaneLib::IPresetManager* presetManager = nullptr);
    JuceKorvaneLib::SoundDesignManager::SoundDesignerWindow* GetSoundDesignWindow() const;
    // The product's UI builder, with "SHOW_FW_BUTTONS" = 1 and the skin chosen.
    std::unique_ptr<WrapperLib::GuiBuilder> CreateUIBuilder(uint32_t slot,
                                                            JuceKorvaneLib::DeclarativeUI::SmartComponent* root) override;
    // Always the product's browser controller; the sound-store flag is not used.
    void CreatePresetBrowserController(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                       bool soundStore) override;
    // The base initialisation, then the samples manager that the actions file
    // declared (it needs the preset manager, made last).
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    bool HasSoundStore() const override { return true; }
    // "quirvel_wheels" and "tempo_notifier" of the actions file.
    std::unique_ptr<WrapperLib::IParamListener> CreateParamListener(
        const Korvane::XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& shared) override;
    HwVstTools::IDeviceSelectorHost& GetDeviceSelectorHost();
    // The editor's device selector, refreshed after each change of the
    // visible units (it may go with the editor at any time).
    void SetDeviceSelector(HwVstTools::DeviceSelectorComponent* selector);
    HwVstTools::DeviceSelectorComponent* GetDeviceSelector() const;
    // The content actions' view of this controller.
    IContentHost& GetContentHost();
    ModelSkinSelector& GetModelSkinSelector();
    // Queues the rescan of the preset resource index; HardwareContentChanged
    // follows on the message thread.
    void ScanHardwareContent();
    void ConnectHardwareContentChanged(std::function<void()> slot);
    // Loaded presets go through the product's converter of earlier editions.
    const WrapperLib::VersionnedPresetConverter& GetVersionnedPresetConverter() override;
    // Brings a preset's versioned parameters to the current version.
    bool ConvertPreset(JuceKorvaneLib::PresetData& preset) override;

    // --- the parameter actions of the actions file (QuirvelControllerActions.cpp) ---
    // The controller that the slot's actions keep, the parameter controllers
    // that the readers bind, and the product's elements of the file.
    WrapperLib::IActionController* GetActionController() override;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator>
    CreateActionsControllerGenerator() override;
    std::unique_ptr<WrapperLib::IParamAction> CreateProductAction(
        const JuceKorvaneLib::XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& context) override;
    bool InitProcessing() override;
    // The transition of the actions file's EngineCache action, when it has one.
    bool GetEngineCacheTransition(uint32_t& kind, bool& waitForAsyncLoad) const override;
    void SetSlotPolyLimiterInstrument(uint32_t slot, int32_t instrument, bool multi) override;
    float GetEngineParamValue(uint32_t id, float edited) override;
    tresult PLUGIN_API terminate() override;
    WrapperLib::ControllerActionHost& GetActionHost();
    WrapperLib::PolyLimiter* GetSlotPolyLimiter(uint32_t slot) const override;

    // --- product hooks of the hardware link ---
    int32_t ConvertLocalToRemoteId(uint32_t localId, uint32_t& remoteId) override;
    int32_t ConvertRemoteToLocalId(uint32_t remoteId, uint32_t& localId) override;
    int32_t GetNormalizationType(uint32_t remoteId) override { return GetQuirvelNormalizationType(remoteId); }
    void SpecificActionOnParamReceived(uint32_t localId, float value, uint32_t remoteId,
                                       const Cobwire::DataValue& rawValue) override;
    bool CheckRemoteProductVersion() override;
    bool ShouldSendParamToHardware(int32_t source, uint32_t localId, const HwVstTools::HwParamValue& value) override;
    bool NeedToTransmitParamToProcessor(uint32_t localId) override;
    bool RunSpecificActionsOnSync() override;
    bool Ping() override;
    void PushStateToHardware() override;
    void PullStateFromHardware() override;
    int32_t GetPresetDataSize() override { return kPresetDataSize; }
    int32_t GetPresetMetadataSize() override { return kPresetMetadataSize; }
    int32_t GetProductSizeConstant() override { return kProductSizeConstant; }

    // The firmware version of the linked unit as its USB descriptor reports
    // it; 0.0.0 without a USB unit.
    FirmwareVersion GetLinkedFirmwareVersion();
    // USB product id of the linked unit's device description; 0 when none.
    uint16_t GetLinkedProductId() const;
    // The linked unit's id: the chosen one, else the one of the lent connection.
    Pansync::ConnectionId GetLinkedConnectionId() const;

    // The oscillator 1 routing of the watched parameters, then the link's.
    void OnWatchedParamChanged(uint32_t id, const WrapperLib::ParamValue& value, int32_t source);
    // Starts sending an audio file to the unit for oscillator 1 type t.
    void LoadAudioInHw(int32_t oscType, const Hardware::LocalPath& localPath);
    // Mirrors a file the unit names into the plug-in's path parameters.
    void UseHardwareAudioFile(const Hardware::RemotePath& remotePath);
    // Reads the unit's edit buffer into the instance (in the background).
    void RequestStateFromHardware();
    // Waits (bounded) for the background reading of the edit buffer; true
    // when none runs any more.
    bool WaitForStateRequest(uint32_t timeoutMs);
    const JuceKorvaneLib::PresetData& GetHardwarePreset() const { return mHardwarePreset; }

    // --- IHwPresetHost ---
    int32_t RemoteToLocalId(uint32_t hardwareId, uint32_t& localId) override
    {
        return ConvertRemoteToLocalId(hardwareId, localId);
    }
    int32_t NormalizationTypeOf(uint32_t hardwareId) override { return GetNormalizationType(hardwareId); }
    const WrapperLib::ParamDescriptor& DescriptorOf(uint32_t localId) override;
    HwVstTools::ParamRange RangeOf(uint32_t localId) override { return GetParamRange(localId); }
    std::optional<std::string> CurrentInstrumentVersion() override;
    void ShowMessageAsync(const std::string& title, const std::string& text) override;

    // --- IStorageHost ---
    HwVstTools::HwLink& GetStorageLink() override { return *this; }
    bool TryReadStorageReady(bool& ready) override;
    void PostStorageCall(std::function<void()> function) override { PostToMessageThread(std::move(function)); }
    uint16_t GetStorageProductId() override { return GetLinkedProductId(); }

    uint32_t osc1TypeParamId = 0xFFFFFFFFu;
    uint32_t osc1WavetablePathParamId = 0xFFFFFFFFu;
    uint32_t osc1SamplePathParamId = 0xFFFFFFFFu;
    uint32_t audioFileNameParamId = 0xFFFFFFFFu;
    // The editor's sequence export: its request, and the sequence the
    // controller answers it with.
    uint32_t seqExportRequestParamId = 0xFFFFFFFFu;
    uint32_t seqExportDataParamId = 0xFFFFFFFFu;

    // Sent on the message thread after each hardware content scan.
    boost::signals2::signal<void()> HardwareContentChanged;

private:
    class WatchedParams : public WrapperLib::IParamListener
    {
    public:
        explicit WatchedParams(QuirvelController& owner) : mOwner(owner) {}
        // Leaves the notifiers while this part still stands: a change on
        // another thread may be on its way in.
        ~WatchedParams() override { StopListening(); }
        void ParamChangedNotification(uint32_t id, const WrapperLib::ParamValue& value, int32_t source) override
        {
            mOwner.OnWatchedParamChanged(id, value, source);
        }

    private:
        QuirvelController& mOwner;
    };

    // True (and the lock released) when the link is synchronised and the
    // unit's application runs; false when the state lock is busy.
    bool IsLinkReady();
    // Writes the sequence of the steps' parameters into the export's data
    // parameter.
    void AnswerSequenceExport();
    void StartStateRequest(bool checkTwice);
    void ApplyModelSkin(int32_t model);
    void OnConnectionTableShown(const HwVstTools::ConnectionTable& table) override;
    void MarkConnectionUpdating(const Pansync::ConnectionId& id, bool updating) override;
    // Runs on the message thread later unless the controller is gone by then.
    void PostIfAlive(std::function<void()> function);
    std::string CurrentParamText(uint32_t id);

    JuceKorvaneLib::PresetData mHardwarePreset;
    // Guards the first creation of the services (the message thread and the
    // command queue's worker may both ask first).
    std::recursive_mutex mServicesLock;
    std::unique_ptr<Hardware::IFilesystemProvider> mFilesystem;
    std::unique_ptr<Hardware::CommandQueue> mCommandQueue;
    std::unique_ptr<Hardware::StorageController> mStorageController;
    std::unique_ptr<HardwarePresetState> mHardwarePresetState;
    std::unique_ptr<HwVstTools::IDeviceSelectorHost> mDeviceSelectorHost;
    std::unique_ptr<juce::Component::SafePointer<HwVstTools::DeviceSelectorComponent>> mDeviceSelector;
    std::unique_ptr<IContentHost> mContentHost;
    std::unique_ptr<Hardware::PresetResourceIndex> mPresetResourceIndex;
    std::shared_ptr<std::atomic<bool>> mAudioSendCancel;
    std::mutex mAudioSendLock;
    std::unique_ptr<ModelSkinSelector> mModelSkinSelector;
    // Released when the unit reports its factory wavetable count.
    using ParamGetSemaphore = Cobwire::Semaphore;
    ParamGetSemaphore mParamGetSemaphore;
    std::atomic<int32_t> mParamValueReceived{0};
    std::mutex mReceivedValueLock;
    Cobwire::DataValue mReceivedParamValue;
    WatchedParams mWatchedParams{*this};

    // The background reading of the edit buffer.
    std::mutex mStateRequestLock;
    std::thread mStateRequest;
    std::atomic<bool> mStateRequestRunning{false};
    // Cleared first in the destructor: posted completions check it.
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);
    // The controller that the main slot's actions keep, created on first
    // use; the destructor drops the actions before it goes.
    struct ActionHostDeleter
    {
        void operator()(WrapperLib::ControllerActionHost* host) const;
    };
    std::unique_ptr<WrapperLib::ControllerActionHost, ActionHostDeleter> mActionHost;
    std::unique_ptr<JuceKorvaneLib::SoundDesignManager::SoundDesignWindowOpener> mSoundDesignWindow;
};

} // namespace Korvane::Quirvel
