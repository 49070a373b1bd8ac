#pragma once
// The object a host creates for every instance of the plug-in: edit
// controller, component and audio processor in one (a single-component
// effect). It reads the instrument description, hosts the engine, carries
// the host state and keeps the output safe.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KorvaneProcessor/SlotTransitionState.h"
#include "Params/ISlot.h"
#include "Params/MainSlot.h"
#include "Params/MidiRPN.h"
#include "Params/ParameterNotifier.h"
#include "Params/ReservedParamIds.h"
#include "VST3/AudioToMessageQueue.h"
#include "VST3/IBaseController.h"
#include "VST3/IParamManager.h"
#include "Preset/PresetData.h"
#include "Macros/ParamMappingMgr.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "vst3support/SingleComponentEffect.h"

namespace Korvane::JuceKorvaneLib {
struct PurchasableContent;
}

namespace Korvane::WrapperLib {

class BaseControllerMessageListener;
class ContentLoader;
class ProcessorsManager;
class ProcessDataManager;
class ProcessorsMixer;
class PresetManager;
class GuiBuilder;
class GuiViewComp;
class VuvivBaseView;
class IEditorUndo;
class IEditorPresetBrowser;
class SamplesManager;
struct StoreState;
struct EditorState;
struct EditorStateDeleter
{
    void operator()(EditorState* state) const;
};

// Declared first among the bases: its constructor runs before everything
// else and its destructor after everything else. It counts the controllers
// of the process; the first starts the GUI toolkit's message manager, the
// last stops it.
class BaseControllerInitFirst
{
public:
    BaseControllerInitFirst();
    ~BaseControllerInitFirst();
    BaseControllerInitFirst(const BaseControllerInitFirst&) = delete;
    BaseControllerInitFirst& operator=(const BaseControllerInitFirst&) = delete;
    static int32_t GetCount();
};

class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public IBaseController,
                       public IParamManager,
                       public IParametersModifier,
                       public ISlotsHolder,
                       public ISlotController
{
public:
    using tresult = Steinberg::tresult;
    using TBool = Steinberg::TBool;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;

    static constexpr int32_t kProductInstrumentId = 66;

    BaseController();
    ~BaseController() override;

    // FUnknown
    OBJ_METHODS(BaseController, Steinberg::Vst::SingleComponentEffect)
    tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::Vst::SingleComponentEffect)

    // IPluginBase
    tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    // IComponent / IAudioProcessor
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override { return 0; }
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                   Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                   Steinberg::Vst::ParamID& id) override;

    // IEditController: the host's parameter input.
    tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    // IUnitInfo
    tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                    int32 busIndex, int32 channel, Steinberg::Vst::UnitID& unitId) override;

    // IParamManager
    void BeginEdit(int32_t source, uint32_t id) override;
    void EndEdit(int32_t source, uint32_t id) override;
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override;
    int32_t RegisterController(int32_t id, IParamListener* listener) override;
    void UnregisterController(int32_t id, IParamListener* listener) override;
    void ChangeRegisteredController(IParamListener* listener, int32_t oldId, int32_t newId) override;
    BaseParameter& GetParamInterface(uint32_t id) override;
    std::optional<uint32_t> GetReservedSlotParamId(uint32_t kind, uint32_t slot) const override;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const override;
    std::optional<uint32_t> GetReservedVstParamId(uint32_t kind, uint32_t slot) const override;
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override;
    const ParamDescriptor& GetParamDescriptor(uint32_t id, int32_t set) const;

    // Parameter attributes and small services.
    void SetParamDisplayName(uint32_t id, const std::string& text);
    void SetParamDefaultValue(uint32_t id, double value);
    void SetParamMapping(uint32_t id, const MappingTools::MappingHolder& mapping);
    void SetParamUnit(uint32_t id, const std::string& text);
    float GetParamFloatAndChanged(uint32_t id, bool& changed);
    void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data, bool& changed);
    bool HasParamName(const std::string& name, int32_t instrumentId) const;
    bool IsParamSavedInState(const std::string& name, float& defaultValue, int32_t instrumentId) const;
    bool IsParamSavedInPreset(const std::string& name, float& defaultValue, int32_t instrumentId) const;
    bool SendParamsToSlotProcessor(uint32_t slot, std::optional<uint32_t> id);
    bool IsAnySlotFlagged() const;
    void SetGuiBuilding(bool flag) { mSlotInfo[0].mGuiBuilding = flag ? 1 : 0; }
    bool IsGuiBuilding() const { return IsAnySlotFlagged() || mSlotSetUpInProgress || mApplyingPresetData; }

    bool SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value);
    bool PostToMessageThread(int32_t kind, int32_t source, uint32_t id, ParamValue& value);
    bool ApplyParamChange(int32_t source, uint32_t id, ParamValue& value, BaseParameter* param, uint32_t slot);
    virtual void PushParamToProcessor(uint32_t id, const ParamValue& value);
    // Parameter accessors for the calling thread's slot set.
    BaseParameter* FindParamInterface(uint32_t id);
    BaseParameter* FindParamInSlot(uint32_t id, const SlotData& slot);
    VstParam* GetVstParam(uint32_t id);
    InternalParam* GetSlotParam(uint32_t id);
    float GetFloatParamValue(uint32_t id);
    SlotData GetSlotHandle(uint32_t slot);
    SlotData GetSlotHandleForSet(uint32_t slot, uint32_t set);
    int32_t GetSlotInstrumentId(uint32_t slot) const;
    int32_t GetHostCode() const { return mHostCode; }
    int32_t GetHostKind() const { return mHostKind; }
    int32_t GetOpenHostGesture() const { return mHostGestureParam; }
    struct MpeSettings
    {
        bool enabled = false;
        int32_t globalChannel = 0;
        int32_t noteChannels = 15;
        int32_t slideController = 74;
    };
    MpeSettings GetMpeSettings();
    // Whether a program-change parameter consumed the value.
    bool HandleProgramChange(uint32_t id, float value, int32_t channelSetting);

    // ISlotsHolder
    uint32_t GetSlotCount() const override { return 1; }
    int32_t GetCurrentSetIndex() const override;
    std::pair<ISlot*, SlotInfo*> GetSlot(uint32_t slot, uint32_t set) override;
    std::pair<const ISlot*, const SlotInfo*> GetSlot(uint32_t slot, uint32_t set) const override;

    // ISlotController
    JuceKorvaneLib::Performance::IPerformanceManager* GetPerformanceManager() override { return nullptr; }
    void OnMainSlotPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor) override;

    // IBaseController
    void FindDescriptionFiles(const std::string& productName) override;
    bool IsDefaultPresetApplied() const override { return mDefaultPresetApplied; }
    void ResetProcessHasRun() override { mProcessHasRun.exchange(false); }

    // Host name tests.
    bool IsVst2Wrapper() const { return mHostName == "VST2 Wrapper"; }
    bool IsVst3AuWrapper() const { return mHostName == "VST3-AU Wrapper"; }
    virtual bool IsAaxBridgeHost() const { return mHostName == "Korvane AAX Bridge"; }
    bool IsStandaloneHost() const { return mHostName == "Standalone Korvane"; }
    bool IsNativeVst3Host() const
    {
        return !IsVst2Wrapper() && !IsVst3AuWrapper() && !IsAaxBridgeHost() && !IsStandaloneHost();
    }

    // Work posted from any thread to the message thread (kinds of
    // BaseControllerMessageListener); runs at once when the caller already is
    // the message thread or no message loop exists.
    virtual void PostControllerMessage(int32_t kind, int32_t arg1, int32_t arg2, float value);
    // Carried out on the message thread.
    void HandleControllerMessage(int32_t kind, int32_t arg1, int32_t arg2, float value);
    void HandleTimer(int timerId);

    virtual bool InitProcessing();
    // Drains the changes that the audio thread queued for the message thread.
    void DrainAudioThreadChanges();
    // Binds the main slot's parameters to its engine and sends their values.
    bool SetUpSlotProcessors();
    virtual std::unique_ptr<ProcessDataManager> CreateProcessDataManager();
    virtual void CreateUnitsAndProgramLists();
    // Host kind from the host-application code.
    static int32_t HostKindFromCode(int32_t code);
    // The process-data manager's 20 ms message-thread tick.
    void OnProcessDataTick();
    virtual void StartupHook() {}

    // Marks the calling thread as the host's audio thread for this module
    // (set around process).
    static void SetOnAudioThread(bool on);
    static void RegisterGuiInstance(const void* key);
    static void UnregisterGuiInstance(const void* key);

    // For tests and the editor.
    const std::string& GetHostName() const { return mHostName; }
    const std::string& GetDescriptionFilePath() const { return mDescriptionFilePath; }
    const std::string& GetMidiControllersFilePath() const { return mMidiControllersFilePath; }
    bool IsInitialised() const { return mInitialised; }
    bool IsSampleRateSupported() const { return mSampleRateSupported; }
    float GetMinSampleRate() const { return mMinSampleRate; }
    float GetMaxSampleRate() const { return mMaxSampleRate; }
    bool GetProcessHasRun() const { return mProcessHasRun.load(); }
    ProcessorsManager* GetProcessorsManager() const { return mProcessorsManager.get(); }
    ParamMappingMgr& GetParamMappingMgr() { return mParamMappingMgr; }
    // Product name from a module path: the file name after the last separator,
    // without a leading "lib" and without its extension.
    static std::string ProductNameFromModulePath(const std::string& modulePath);

    // Presets and the host state (BaseControllerPresets.cpp).
    PresetManager* GetPresetManager() const { return mPresetManager.get(); }
    bool IsApplyingPresetData() const { return mApplyingPresetData; }
    // Reads one chunk into `target` and finishes it (host-state marks, clean-up).
    tresult readState(Steinberg::IBStream* stream, JuceKorvaneLib::PresetData& target);
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    // Applies the reserved entries and loads the preset into the live set.
    bool setStateFromPresetData(JuceKorvaneLib::PresetData& preset, bool applyModified);
    void AddReservedStateKeys(JuceKorvaneLib::PresetData& preset);
    // The host-state preset applied on the message thread.
    bool ApplyHostState();
    // The current preset with the live values.
    JuceKorvaneLib::PresetData GetCurrentPresetData();
    virtual bool InitDefaultPreset(const std::string& bank);
    const JuceKorvaneLib::PresetData& GetDefaultPreset() const { return mDefaultPreset; }
    // Engine swaps and slot fades, message thread.
    bool IsEngineSwapEnabled() const;
    void WaitForSlotFadeOut(uint32_t slot);
    void EndSlotFade(uint32_t slot);
    void SwapSlotEngine(uint32_t slot, int32_t instrumentId, int32_t set);
    void FinishEngineSwaps();
    // Hands the slot's values to its engine.
    bool PushPresetToProcessors(uint32_t slot);
    // Slot-set commit and re-notification.
    void CommitSlotSet(uint32_t slot, int32_t mode);
    virtual void KeepUnloadedSlotValues(uint32_t slot);
    virtual void SwapMainSlotParamLists(uint32_t slot);
    virtual void RenotifyParamsAfterLoad(int32_t slot, int32_t source);
    void RenotifyParams(int32_t slot, int32_t source);
    void RenotifySlotParams(uint32_t slot, int32_t source);
    // Tells the host that parameter values changed (not while a host state applies).
    void NotifyHostParamValuesChanged();
    // Brings a preset to the current version before it goes to the hardware.
    void PrepareToSendToHardware(JuceKorvaneLib::PresetData& preset, std::vector<std::string>& resources,
                                 bool convert);
    // Audio thread, per block: swaps and fades before the mixer, fades after it.
    void AdvanceSlotTransitions(bool beforeMixer, int32_t frames);
    void DeactivateSlotTransitions();
    // Creates the preset manager (end of initialize) and releases it (terminate).
    void CreatePresetManager();
    void ReleasePresetManager();

    // The editor: creation, lifetime and the GUI it shows.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // createView's work, on the toolkit's message thread.
    Steinberg::IPlugView* CreateEditorView();
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    virtual void SetGuiVisible(uint32_t slot, bool open);
    bool IsGuiVisible(uint32_t slot) const;
    virtual void CreateViewComponent();
    virtual std::unique_ptr<GuiBuilder> CreateUIBuilder(uint32_t slot, GuiViewComp* viewComp);
    bool BuildGUI(bool flag);
    bool RebuildGUI();
    bool RebuildSlotGui(uint32_t slot);
    GuiBuilder* GetUIBuilder() const;
    GuiViewComp* GetViewComponent() const;
    VuvivBaseView* GetPlugView() const;
    void ShowUnsupportedSampleRatePopup();
    static std::string MakeUnsupportedSampleRateText(float lowest, float highest);
    // Editor actions queued while no editor exists run at the next createView.
    void QueueEditorAction(std::function<void(BaseController&)> action);
    std::size_t GetQueuedEditorActionCount() const;
    virtual void PlayKeyboardNote(int32_t note, bool on, bool force);
    virtual IEditorUndo* GetEditorUndo() { return nullptr; }
    virtual IEditorPresetBrowser* GetEditorPresetBrowser() { return nullptr; }
    void ActivateSessionLogs(GuiBuilder* builder);

    // The sound store (BaseControllerStore.cpp): the offers of the content
    // service turned into the store's pack records, preview mode and the
    // samples folders of the pack being auditioned.
    void UpdatePurchasablePacks(bool reload, bool refresh);
    void OnPreviewModeChanged(bool previewMode) override;
    void RefreshPackSamplesFolders() override;
    // A slot's new samples manager lists the auditioned pack's samples while
    // preview mode is on.
    void ApplyPackSamplesFolder(SamplesManager& manager);
    bool IsPreviewMode() const;
    // The content service replaces the offers (any thread).
    void SetPurchasableContent(std::vector<JuceKorvaneLib::PurchasableContent> offers);
    // The key under which the content service files this product's offers.
    std::string GetStoreKey() const;
    void SetStoreKey(const std::string& key);
    virtual bool HasSoundStore() const { return false; }
    // The samples manager of a slot, or null (no slot has one until the
    // slots' sample handling exists).
    virtual SamplesManager* GetSlotSamplesManager(uint32_t slot)
    {
        (void)slot;
        return nullptr;
    }
    // Releases the GUIs of slots 1 and up; this controller has no part slots.
    virtual void ReleasePartGUIs() {}

protected:
    // Serialises parameter writes and state calls that hosts may make from
    // several of their threads at once. Taken only on host threads, never by
    // the audio thread; recursive because a state load sets parameters.
    std::recursive_mutex mHostCallMutex;

    // The host-visible parameter values kept in the host state.

    // The processing core of one block with audio.
    void ProcessCore(Steinberg::Vst::ProcessData& data);
    void FlushParameterChanges(Steinberg::Vst::ProcessData& data);
    static void LimitOutputs(Steinberg::Vst::ProcessData& data);
    void ReleaseEngineSide();

    bool mInitialised = false;
    std::atomic<bool> mTerminating{false};
    std::string mDescriptionFilePath;
    std::string mMidiControllersFilePath;
    std::string mActionsFilePath;
    std::string mGuiFilePath;
    std::string mAccessibilityStateFilePath;
    std::string mProductName;
    bool mApplyingPresetData = false;
    int32_t mHostKind = 0;
    int32_t mProductInstrumentId = 0;
    int32_t mPanicParamId = -1;
    std::string mHostName;
    std::string mResourcesVersion;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    std::unique_ptr<ContentLoader> mContentLoader;
    std::unique_ptr<ProcessorsManager> mProcessorsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<ProcessorsMixer> mProcessorsMixer;
    SlotTransitionState mSlotTransitionState;
    bool mDefaultPresetApplied = true;
    bool mInCore = false;
    uint32_t mSetStateCounter = 0;
    std::atomic<bool> mEngineSwapActive{false};
    std::atomic<bool> mProcessHasRun{false};
    std::atomic<bool> mMultiCore{false};
    bool mSampleRateSupported = true;
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
    std::vector<float> mInPlaceScratch[2];
    float* mSubstitutedInputs[2] = {nullptr, nullptr};
    bool mMessageThreadAcquired = false;
    bool mLogStarted = false;

    // Slots, parameters and their listeners.
    ParameterNotifier mNotifier;
    ReservedIdTables mReservedIds[2];
    Steinberg::Vst::ParameterContainer mParametersSet1;
    MainSlot mMainSlot0;
    MainSlot mMainSlot1;
    SlotInfo mSlotInfo[2];
    int32_t mNextControllerId = kPredefinedControllerIdsCount;
    int32_t mParamIdAutomation = -1;
    int32_t mHostGestureParam = -1;
    int32_t mHostCode = 0;
    int32_t mMidiChannelSetting = 0;
    bool mMappingInitialisation = false;
    bool mSlotSetUpInProgress = false;
    MidiRPN mMidiRPN;
    // Changes made on the audio thread, carried to the message thread.
    AudioToMessageQueue mAudioChanges;
    // Presets and host state: the manager, the preset read by setState
    // (applied on the message thread), the component-state preset of one
    // host setup, the init preset, and the count of applied host states.
    std::unique_ptr<PresetManager> mPresetManager;
    std::mutex mHostStateLock;
    JuceKorvaneLib::PresetData mHostStatePreset;
    JuceKorvaneLib::PresetData mPendingComponentState;
    JuceKorvaneLib::PresetData mDefaultPreset;
    std::condition_variable mHostStateApplied;
    uint64_t mHostStatesPosted = 0;
    uint64_t mHostStatesApplied = 0;
    // Macros and mapped controls; after the notifier and the slots, so that it
    // leaves their listener lists before they go away.
    ParamMappingMgr mParamMappingMgr{this, nullptr, nullptr};
    // The editor's state (view component, builder, current view, queued
    // actions); created on first use.
    std::unique_ptr<EditorState, EditorStateDeleter> mEditor;
    EditorState& Editor();
    const EditorState* FindEditor() const { return mEditor.get(); }
    // The sound store's offers, store key and preview mode; shared so that a
    // task posted to the message thread can tell that the controller is gone.
    static std::shared_ptr<StoreState> MakeStoreState();
    std::shared_ptr<StoreState> mStore{MakeStoreState()};
};

} // namespace Korvane::WrapperLib
