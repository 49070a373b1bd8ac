#pragma once
// The object a host creates for every instance of the plug-in: edit
// controller, component and audio processor in one (a single-component
// effect). It reads the instrument description, hosts the engine, carries
// the host state and keeps the output safe.
#include <array>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "wrapperlib/KorvaneProcessor/SlotTransitionState.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Slots/MainSlot.h"
#include "wrapperlib/Params/MidiRPN.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ParameterNotifier.h"
#include "wrapperlib/Params/ReservedParamIds.h"
#include "wrapperlib/Params/UndoSystem.h"
#include "wrapperlib/VST3/AudioToMessageQueue.h"
#include "wrapperlib/KorvaneProcessor/SpscRing.h"
#include "wrapperlib/VST3/CoalescedParamChanges.h"
#include "wrapperlib/VST3/HostComponentHandler.h"
#include "jucekorvanelib/DeclarativeUI/CoalescedCall.h"
#include "wrapperlib/VST3/IBaseController.h"
#include "wrapperlib/Interfaces/IActionHostController.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "jucekorvanelib/debug/PerformanceManager.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Midi/ControllerMidiAssignments.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/Midi/OutputMidiManager.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "vst3support/ProcessDataHelpers.h"
#include "vst3support/SingleComponentEffect.h"
#include "vst3support/Vst2Wrapper.h"
#include "platform/NksHost.h"
#include "platform/NksMetadataPlugin.h"
#include "platform/NksPlugin.h"
#include "basictools/PerfLogger.h"
#include "basictools/XmlTools.h"
#include "wrapperlib/VST3/NksMetadata.h"
#include "jucekorvanelib/Utils/StandaloneHostLink.h"

namespace Korvane::JuceKorvaneLib {
struct PurchasableContent;
class PresetBrowserController;
class SoundStoreController;
namespace DeclarativeUI {
class SmartComponent;
class SShared;
}
}

namespace Korvane::WrapperLib {
class HostValuesAnnouncer;

class BaseControllerMessageListener;
class ContentLoader;
class ProcessorsManager;
struct SlotSendNotification;
class ProcessDataManager;
class ProcessorsMixer;
class PresetManager;
class InstrumentParamDesc;
class GuiBuilder;
class GuiViewComp;
class VuvivBaseView;
class RemoteController;
// Deletes the console where its type is known (BaseControllerRemote.cpp).
struct RemoteControllerDeleter
{
    void operator()(RemoteController* console) const;
};
class SamplesManager;
class UrlAudioStreamer;
// Deletes the preview player where its type is known (BaseControllerMidi.cpp).
struct UrlAudioStreamerDeleter
{
    void operator()(UrlAudioStreamer* streamer) const;
};
struct SampleExportInfo;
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

// A sound bank of system-exclusive presets read from a file, item by item.
class ISysexBankSource
{
public:
    virtual ~ISysexBankSource() = default;
    // Reads the bank at `path`; the number of its items (0 when unreadable).
    virtual std::size_t Load(const std::string& path) = 0;
    virtual std::wstring GetItemName(std::size_t item) const = 0;
    virtual std::vector<std::pair<std::string, float>> GetItemFloatParams(std::size_t item) const = 0;
    virtual std::vector<std::pair<std::string, std::string>> GetItemTextParams(std::size_t item) const = 0;
};

class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public IBaseController,
                       public IActionHostController,
                       public ControllerMidiAssignments,
                       public IParamListener,
                       public IParametersModifier,
                       public JuceKorvaneLib::StandaloneHostNotifier,
                       public JuceKorvaneLib::IStandaloneHostListener,
                       public JuceKorvaneLib::IPresetManager::IListener,
                       public JuceKorvaneLib::IUndoSystemGetter,
                       public ISlotsHolder,
                       public nks::INKS1Plugin,
                       public nks::INKSMetadataPlugin,
                       public ISlotController,
                       public JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup,
                       public vst3support::IVst2HostLink
{
public:
    using tresult = Steinberg::tresult;
    using TBool = Steinberg::TBool;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;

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
    // The latency the host is told: the engine's (which counts the block the
    // frame re-buffers by) and the re-buffering the frame adds beyond it.
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override { return 0; }
    tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // NKS hosts: their vendor calls to the plug-in and their request for
    // the parameter metadata (NksIntegration.cpp).
    int32 PLUGIN_API onVendorCall(int32 opcode, Steinberg::int64 size, void* data) override;
    int32 PLUGIN_API writeMetadata(Steinberg::IBStream* stream) override;

    // IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                                   Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                   Steinberg::Vst::ParamID& id) override;

    // IConnectionPoint: messages of the standalone application
    // ("StandaloneHostData" with the attributes "key" and "data").
    tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // IEditController: the host's parameter input.
    tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    // The host's component handler: set and cleared on a host thread while
    // the controller's threads call it (see HostComponentHandler). Every call
    // to the host goes through these; the SDK's own pointer stays null.
    tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    tresult beginEdit(Steinberg::Vst::ParamID id) override;
    tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized) override;
    tresult endEdit(Steinberg::Vst::ParamID id) override;
    tresult startGroupEdit() override;
    tresult finishGroupEdit() override;
    tresult setDirty(TBool state) override;
    tresult requestOpenEditor(Steinberg::FIDString name = Steinberg::Vst::ViewType::kEditor) override;
    tresult notifyUnitSelection() override;
    tresult notifyProgramListChange(Steinberg::Vst::ProgramListID listId,
                                    int32 programIndex = Steinberg::Vst::kAllProgramInvalid);
    void PLUGIN_API update(Steinberg::FUnknown* changedUnknown, int32 message) override;
    // Asks the host to restart the component with the given flags.
    tresult RestartHostComponent(int32 flags);
    // Tells the host that the MIDI controller mapping changed.
    void NotifyHostMidiMappingChanged();
    bool HasHostComponentHandler() const { return mHostHandler.IsSet(); }
    // The SDK's accessor would answer its own pointer, which is never set.
    Steinberg::Vst::IComponentHandler* getComponentHandler() const = delete;

    // IUnitInfo
    tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                    int32 busIndex, int32 channel, Steinberg::Vst::UnitID& unitId) override;

    // IParamManager
    void BeginEdit(int32_t source, uint32_t id) override;
    void EndEdit(int32_t source, uint32_t id) override;
    // The host gesture of an edit: opened and closed on the parameter the
    // host knows as the owner of the edit (true when the host was told).
    bool BeginHostEdit(int32_t id);
    bool EndHostEdit(int32_t id);
    // The parameter the host is told about for an edit of `id`: the target
    // of a mirror that follows the current slot, the target of the mapping
    // a range or envelope parameter shapes, and for a parameter the host
    // does not see, the last mirror that follows the current slot and
    // drives it; else the id itself.
    int32_t GetHostEditParamId(const ParamDescriptor& d, uint32_t id);
    void RecordUndoableChange(int32_t source, uint32_t id, float value) override;
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override;
    int32_t RegisterController(int32_t id, IParamListener* listener) override;
    void UnregisterController(int32_t id, IParamListener* listener) override;
    void ChangeRegisteredController(IParamListener* listener, int32_t oldId, int32_t newId) override;
    bool IsTerminating() const override { return mTerminating.load(); }
    BaseParameter& GetParamInterface(uint32_t id) override;
    using IParamManager::GetParamInterface;
    BaseParameter& GetParamInterfaceForAction(uint32_t id, IParamListener& action) override;
    std::optional<uint32_t> GetReservedSlotParamId(uint32_t kind, uint32_t slot) const override;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const override;
    std::optional<uint32_t> GetReservedVstParamId(uint32_t kind, uint32_t slot) const override;
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override;
    const ParamDescriptor& GetParamDescriptor(uint32_t id, int32_t set) const;

    // Parameter attributes and small services.
    // A widget's edits reach the open editor view's notices.
    void ForwardValueChangedFromGui(uint32_t id, SmartComponent* component) final;
    void ForwardGestureBegun(uint32_t id, SmartComponent* component) final;
    void ForwardGestureEnded(uint32_t id, SmartComponent* component) final;
    void SetParamDisplayName(uint32_t id, const std::string& text) final;
    void SetParamDefaultValue(uint32_t id, double value) final;
    void SetParamMapping(uint32_t id, const MappingTools::MappingHolder& mapping) final;
    void SetParamUnit(uint32_t id, const std::string& text) final;
    float GetParamFloatAndChanged(uint32_t id, bool& changed) override;
    void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data, bool& changed) override;
    void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data) override;
    bool HasParamName(const std::string& name, int32_t instrumentId) const override;
    bool IsParamSavedInState(const std::string& name, float& defaultValue, int32_t instrumentId) const override;
    bool IsParamSavedInPreset(const std::string& name, float& defaultValue, int32_t instrumentId) const override;
    // Whether the named parameter's descriptor keeps its value in the
    // preferences only when it differs from its default (the default written
    // to `defaultValue` for a float), and whether it is reset on loads.
    bool HasParamFlag10(const std::string& name, float& defaultValue, int32_t instrumentId) const override;
    bool HasParamFlag8(const std::string& name, int32_t instrumentId) const override;
    // The main slot's preferences read again from its file (false when it
    // cannot be read).
    bool LoadMainSlotPreferences()
    {
        return GetSlot(0, static_cast<uint32_t>(GetCurrentSetIndex())).first->LoadPreferences();
    }
    // Stores a text preference of the slot of the calling thread's set (the
    // file is written by the caller); the text stored.
    std::string SetSlotTextPreference(const std::string& key, const std::string& value, uint32_t slot)
    {
        ISlot* target = GetSlot(slot, static_cast<uint32_t>(GetCurrentSetIndex())).first;
        target->SetStringValue(key, value);
        std::string stored;
        return target->GetStringValue(key, stored) ? stored : value;
    }
    bool SendParamsToSlotProcessor(uint32_t slot, std::optional<uint32_t> id);
    // The table of values per slot that the audio thread's controller
    // takeover reads: a value stored there from the message thread, and the
    // value it holds (0 without processing or for an id outside it).
    void StoreSlotValue(uint32_t id, float value);
    float GetStoredSlotValue(uint32_t id) const;
    bool IsAnySlotFlagged() const;
    // Raised while the editor is being built: the main slot and the
    // mappings know it; lowered, the mappings name the built widgets.
    void SetGuiBuilding(bool flag);
    bool IsGuiBuilding() const final { return IsAnySlotFlagged() || mSlotSetUpInProgress || mApplyingPresetData; }
    bool IsPresetManagerFlagSet() const final;

    bool SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value) final;
    bool PostToMessageThread(int32_t kind, int32_t source, uint32_t id, ParamValue& value);
    // Off the message thread: keeps the host's automation of a host
    // parameter as that parameter's latest change, posting a drain when none
    // is on its way; false when the change is not of that kind (the caller's
    // value is left as the float 0.0 when it was kept).
    bool KeepHostAutomation(int32_t source, uint32_t id, ParamValue& value);
    bool ApplyParamChange(int32_t source, uint32_t id, ParamValue& value, BaseParameter* param, uint32_t slot);
    // Whether this change, about to be applied, modifies the current preset
    // (the descriptor's flags, the source, loads and re-notifications under
    // way, the value against the current one).
    bool ChangeMarksPresetModified(int32_t source, const ParamValue& value, const BaseParameter& param,
                                   const ParamDescriptor& d) const;
    // Whether the changes made now belong to a load or a slot selection under
    // way (the preset manager's load, the mappings' set-up or slot selection,
    // a re-notification asked for, a change posted by one of them being
    // applied): they mark no preset modified.
    bool ChangesBelongToLoad() const;
    // Applies on the message thread a change posted from another thread;
    // `ofLoad` when the poster made it as part of a load (ChangesBelongToLoad
    // when it was posted), which it and what it sets off stay part of.
    bool ApplyPostedChange(bool ifChanged, int32_t source, uint32_t id, ParamValue& value, bool ofLoad);
    // Whether `id` is a pitch bend or modulation wheel helper (of all
    // channels or of one) of the main slot.
    bool IsChannelWheelHelper(uint32_t id) const;
    virtual void PushParamToProcessor(uint32_t id, const ParamValue& value);
    // False for a registered controller's change of a part slot's parameter
    // that drives mapping targets: the targets carry it to the engines.
    bool DrivesNoMappingTarget(int32_t source, uint32_t slot, uint32_t id) const;
    // The parameters that follow an edit of `id` in that slot: each (id, value)
    // pair put in `out` is set with the same source. None by default.
    virtual void GetLinkedParamChanges(int32_t slot, uint32_t id, std::vector<std::pair<uint32_t, float>>& out,
                                       float value)
    {
        (void)slot, (void)id, (void)out, (void)value;
    }
    // Parameter accessors for the calling thread's slot set.
    BaseParameter* FindParamInterface(uint32_t id) final;
    BaseParameter* FindParamInSlot(uint32_t id, const SlotHandle& slot);
    const BaseParameter* FindParamInSlot(uint32_t id, const ConstSlotHandle& slot) const;
    VstParam* GetVstParam(uint32_t id);
    InternalParam* GetSlotParam(uint32_t id);
    float GetFloatParamValue(uint32_t id) override;
    // The bytes of a data parameter and their size; none for -1, an unknown
    // id or a float parameter.
    std::optional<std::pair<const void*, uint32_t>> GetParamData(uint32_t id);
    // The float value of a parameter of the given slot; none for a data
    // parameter or an id the slot does not have.
    std::optional<float> GetFloatValueInSlot(uint32_t id, const SlotHandle& slot) override;
    SlotHandle GetSlotHandle(uint32_t slot);
    ConstSlotHandle GetSlotHandle(uint32_t slot) const;
    SlotHandle GetSlotHandleForSet(uint32_t slot, uint32_t set);
    int32_t GetSlotInstrumentId(uint32_t slot) const final;
    int32_t GetHostCode() const { return mHostCode; }
    int32_t GetHostKind() const { return mHostKind; }
    int32_t GetOpenHostGesture() const final { return mHostGestureParam; }
    // MessageThread::IsMessageThread.
    bool IsMessageThread() const final;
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
    // What MIDI input asks of the preset browser (a bank select, a program
    // change, the notice of any controller message), carried out on the
    // message thread with its usage event.
    enum MidiBrowserSelection : int32_t
    {
        kSelectPlaylist = 0,
        kSelectSong = 1,
        kSelectPreset = 2,
        kMidiActivity = 3
    };
    void SelectFromMidi(int32_t what, int32_t index);
    // A notice of MIDI activity is on its way to the message thread.
    std::atomic<bool> mMidiActivityPosted{false};

    // ISlotsHolder
    uint32_t GetSlotCount() const override { return 1; }
    int32_t GetCurrentSetIndex() const override;
    bool IsSlotUsed(uint32_t slot) const override;
    // Slot 0 is the main slot of the set (a member that lives as long as the
    // controller, which lets GetSlotHandle keep its handles); this controller
    // holds no other slot: both null for any other index.
    std::pair<ISlot*, SlotInfo*> GetSlot(uint32_t slot, uint32_t set) override;
    std::pair<const ISlot*, const SlotInfo*> GetSlot(uint32_t slot, uint32_t set) const override;
    // Gives a slot of the loading set its instrument; this controller has
    // slot 0 only, which follows when the sets switch after the load: false
    // for any other index.
    virtual bool SetSlotInstrument(uint32_t slot, int32_t instrumentId)
    {
        (void)instrumentId;
        return slot < GetSlotCount();
    }

    // ISlotController
    // The instance's performance recorder, from construction to destruction.
    JuceKorvaneLib::Performance::IPerformanceManager* GetPerformanceManager() override { return mPerformance.get(); }
    void OnMainSlotPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor) override;
    // A slot's actions made a samples manager: an open editor's
    // missing-sample popup listens to it.
    void RegisterSamplesManager(int32_t slotIndex, SamplesManager* manager) override;
    // The samples manager of a slot (the one of set 0, which reads the
    // actions), or null.
    virtual SamplesManager* GetSlotSamplesManager(uint32_t slot);
    // The main slot's editor builders: the editor's own, with the host, the
    // undo history, the preset manager, the stage times and the size the
    // editor had; built as the editor's builds are. A further slot gets a
    // plain builder.
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder> CreateSlotUIBuilder(
        uint32_t slot, uint32_t instrumentId, JuceKorvaneLib::DeclarativeUI::SmartComponent* root) override;
    bool BuildSlotEditorGui(JuceKorvaneLib::DeclarativeUI::UIBuilder& builder, const std::string& guiFile) override;
    void SetEditorCaseChecks(bool on) override;
    // The main slot of set 0: the one that reads the instrument's actions
    // and keeps what they declare, and owns the editor's builder.
    MainSlot& GetMainSlot() noexcept { return mMainSlot0; }
    const MainSlot& GetMainSlot() const noexcept { return mMainSlot0; }

    // IBaseController
    void FindDescriptionFiles(const std::string& productName) override;
    bool IsDefaultPresetApplied() const override { return mDefaultPresetApplied; }
    void ResetProcessHasRun() override { mProcessHasRun.exchange(false); }
    InstrumentParamDesc& GetMainInstrumentParamDesc() override;
    std::string GetSlotGUIErrorText(uint32_t slot) override;
    bool SetMonoInputOutput(bool monoInput, bool monoOutput) override;
    void ResetMidiControllerParam() override;
    bool IsAnyMacroEdited() override;
    bool HasUnsavedMacroChange() const override;
    bool GenerateMacros(int32_t part, std::optional<std::size_t> macroIndex) override;
    void ReloadSlotMacro(uint32_t slot, std::optional<uint32_t> macroIndex) override;
    bool ExportParamNames(std::string path, uint32_t slot) override;
    std::optional<ParamListInfo> GetParamListInfo(uint32_t id) override;
    // The host's context given to initialize; null before it and after terminate.
    void* GetContextObject() override { return hostContext.get(); }
    // A text of the controller for a product that shows one beside its
    // editor's own labels; this controller shows none.
    virtual void UpdateControllerText(const std::string& text) { (void)text; }
    // The reader of a sysex sound bank for an import of `path` into
    // `presets` as bank `bankName`; this controller reads none.
    virtual std::unique_ptr<ISysexBankSource> GetSysexBankSource(const std::string& path,
                                                                 std::vector<JuceKorvaneLib::PresetData>& presets,
                                                                 const std::string& bankName)
    {
        (void)path, (void)presets, (void)bankName;
        return nullptr;
    }
    // Questions that a product with further capabilities answers; none here.
    virtual bool ControllerQueryE(int32_t a, int32_t b, int32_t c) { return (void)a, (void)b, (void)c, false; }
    virtual bool ControllerQueryF(int32_t a, int32_t b, int32_t c) { return (void)a, (void)b, (void)c, false; }
    virtual bool ControllerQueryG(int32_t a, int32_t b, int32_t c) { return (void)a, (void)b, (void)c, false; }
    // A further flag of the controller that its preset manager reports.
    bool IsControllerFlagC() const { return mControllerFlagC; }
    // Whether the running product is of kind 9 (an effect).
    virtual bool IsProductKind9() const;
    // The preset browser's events reach the plug-in here; this product does
    // not act on them.
    virtual bool OnBrowserEvent() { return false; }
    // Whether the preset information viewer goes without its characteristic
    // sets; it has them in this product.
    virtual bool SkipInfoCharacteristicSets() const { return false; }
    // A key or a previous/next step reached the preset browser; nothing in
    // this product.
    virtual void OnBrowserKey() {}
    // Marks part slot `slot` (1 and up) active when it holds an instrument.
    void SetSlotActive(uint32_t slot, int32_t instrumentId);
    // Marks every part slot active or not after its instrument (none in a
    // product with one slot).
    void ActivatePartSlots();
    // Prepares the incoming engine of engine slot 0 for the instrument of
    // main slot `slot` of the loading set (refilling that set's reserved ids):
    // only for slot 0, with a processors manager and a transition mode.
    // `instrumentId` is the instrument the engine slot is set up for;
    // `flags` is not read here. True unless a product's override fails.
    virtual bool ReloadMainSlotProcessor(uint32_t slot, int32_t instrumentId, int32_t flags);
    // Reads the description of another instrument ("<display name>.xml" in
    // the resource folders) unless this process read it already: whether it
    // is loaded, and the file's path (the bare name when no file was found).
    std::pair<bool, std::string> LoadInstrumentDescription(int32_t instrumentId);
    // Reads the description file at `path` for an instrument unless this
    // process read it already; false (logged) when it cannot be read.
    // Without `midiAssignable` its parameters are not offered for MIDI
    // assignment.
    bool ReadInstrumentDescriptionFile(int32_t instrumentId, const std::string& path, bool midiAssignable);
    // The description reader of an instrument (`kind` non-zero: the plug-in's
    // own description, whose processors it records), choosing among
    // `controllerNames` for "MIDI Controller". The caller owns it.
    virtual std::unique_ptr<ContentLoader> CreateContentLoader(int32_t instrumentId, int32_t kind,
                                                               std::vector<std::string> controllerNames);
    // Replaces the output MIDI manager by a new one over this controller,
    // with no controllers yet: initialize makes it before the instrument's
    // parameters exist and lets it read the controllers file once they do
    // (LoadOutputMidiControllers).
    virtual void CreateOutputMidiManager();
    // Replaces the controller-keyboard manager by a new one on the keyboard
    // link, which hears the undo history in place of the old one.
    virtual void CreateOutputHWManager();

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
    // BaseControllerMessageListener) with one argument, its second argument
    // -1; runs at once when the caller already is the message thread or no
    // message loop exists.
    virtual void PostControllerMessage(int32_t kind, int32_t argument, float value);
    // The same for the kinds that carry a second argument of their own.
    void PostListenerMessage(int32_t kind, int32_t arg1, int32_t arg2, float value);
    // Carried out on the message thread.
    void HandleControllerMessage(int32_t kind, int32_t arg1, int32_t arg2, float value);
    // Marks every slot for re-notification and has all their listeners hear
    // of their values again with `source`, on the message thread.
    void RenotifyAllSlots(int32_t source);
    // After a change that may move the latency (a new sample rate, a new
    // engine): the message thread compares it with what the host last read
    // and, when it differs, asks the host to read it again. Any thread; the
    // check always runs later, outside the caller's host call.
    void CheckLatencyLater();
    // getLatencySamples without recording it as read by the host.
    uint32 CurrentLatency();
    // Asks the host to read the latency again unless it already has the
    // current value or was already asked for it; onlyWhenRead: only a host
    // that has read a latency before is asked.
    void AnnounceLatency(bool onlyWhenRead);
    // arg2 of the mapping-slot selection that initialize posts.
    static constexpr int32_t kStartupSelection = 1;
    void HandleTimer(int timerId);

    virtual bool InitProcessing();
    // Drains the changes that the audio thread queued for the message thread.
    void DrainAudioThreadChanges();
    // Message thread: applies the latest host automation kept off the
    // message thread (one drain message at a time is on its way).
    void DrainCoalescedChanges();
    // Binds the parameters of the handle's slot to its running engine and
    // sends their values: while a host state is applied those saved in the
    // state, otherwise those saved in presets. The handle of slot 0 sets up
    // every slot of its set that holds an instrument. Each slot's poly
    // limiter first follows the instruments; after each slot the audio
    // side's copies of its values are refreshed and
    // `AfterSlotProcessorsSetUp` is called. True when every binding
    // succeeded. `done` is called by the processors manager while each
    // slot's values are sent.
    bool SetUpSlotProcessors(const SlotHandle& handle, const SlotSendNotification& done);
    bool SetUpSlotProcessors(const SlotHandle& handle);
    virtual std::unique_ptr<ProcessDataManager> CreateProcessDataManager();
    // Message thread, after the engine's streams were made: every stream
    // parameter of every slot takes (as a change from the engine) the 8-byte
    // address of its slot's stream of its index, or 8 zero bytes when that
    // stream does not exist. With `onlySlot`, that slot's parameters only.
    void PublishFeedbackStreams(std::optional<uint32_t> onlySlot = std::nullopt);
    // The engine side's host quirks for the host application's code.
    static void ApplyHostEngineSettings(ProcessDataManager& data, int32_t hostCode, bool nativeVst3Host);
    // Hands every stream parameter a null address again (at terminate).
    void ReleaseFeedbackStreams();
    // Calls `visit` with each slot that holds an instrument and the
    // instrument's parameter descriptions.
    void ForEachSlotStreamParams(const std::function<void(uint32_t slot, const InstrumentParamDesc& desc)>& visit);
    // IFeedbackStreamLookup: the stream parameters' bytes to the live streams.
    JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader*
    FindFeedbackStream(JuceKorvaneLib::DeclarativeUI::DataView bytes) override;
    bool IsLiveFeedbackStream(const JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader* stream) const override;
    virtual void CreateUnitsAndProgramLists();
    virtual void ClearUnitsAndProgramLists();
    // The controller configuration chosen when none is known.
    virtual std::string GetDefaultMidiControllerName() const { return "Generic MIDI Controller"; }
    // Timer 2 of the message listener (50 ms from the end of an editor
    // build): the open editor takes the keyboard focus, then the timer stops.
    void StartEditorFocusTimer();
    void FocusEditor();
    // Host kind from the host-application code.
    static int32_t HostKindFromCode(int32_t code);
    // The process-data manager's hook after each 20 ms message-thread tick:
    // the changes the audio thread queued and the values the engine reported
    // (the processors manager's published lists) reach the parameters.
    void ApplyPendingDataParams();
    // Message thread: the values the engine reported move into the
    // parameters; those only an editor shows only while the slot's editor is.
    void DispatchEngineFeedback();
    // One reported value of a slot's parameter (its slot-local id); a float
    // equal to the parameter's value is not set again.
    void ApplyEngineFeedbackValue(uint32_t slot, uint32_t localId, ParamValue& value, uint32_t engineIndex);
    virtual void StartupHook() {}
    // Called after a preset was loaded into the main slot, and after a load
    // into a part slot whose preset part holds no instrument.
    virtual void PresetLoadedHook() {}
    virtual void EmptyPartLoadedHook(int32_t slot) { (void)slot; }
    // The slots' parameter actions (read from the actions file) belong to a
    // derived controller; the base has none and calls out at these points.
    // The value the engine receives for a parameter: a poly limiter puts its
    // effective polyphony and unison values in place of the user's.
    virtual float GetEngineParamValue(uint32_t id, float edited)
    {
        (void)id;
        return edited;
    }
    // The slots' instruments are set (initialize, preset loads that change
    // them): the actions follow them, then the slots' values go to the engines.
    virtual bool UpdateSlotInstruments() { return SetUpSlotProcessors(GetSlotHandleForSet(0, 0)); }
    // Called with each slot's index after its engine was set up.
    virtual void AfterSlotProcessorsSetUp(uint32_t /*slot*/) {}
    // A slot's poly limiter (the product's, when it has one) follows the
    // slot's instrument, in a multi or not.
    virtual void SetSlotPolyLimiterInstrument(uint32_t /*slot*/, int32_t /*instrument*/, bool /*multi*/) {}

    // Marks the calling thread as the host's audio thread for this module
    // (set around process).
    static void SetOnAudioThread(bool on);
    // Whether the calling thread is inside this module's process call.
    static bool IsOnAudioThread();
    static void RegisterGuiInstance(const void* key);
    static void UnregisterGuiInstance(const void* key);
    // Message thread, at each opening of an editor (the display is open by
    // then): the instrument's look-and-feel becomes the toolkit's default
    // while an instance is registered.
    static void PutLookAndFeelInForce();
    // The last registration goes: once no editor builder lives either, the
    // toolkit's own default look-and-feel is put back and the process-wide
    // look-and-feel (with its colour and font tables) and image manager are
    // deleted. The last builder goes: with no instance registered, the
    // look-and-feel goes.
    static void OnLastGuiBuilderGone();

    // The information record of a product (a JSON object whose "ResourcesUrl"
    // and "FAQUrl" give the pages of its help links), asked through the
    // preset manager. None here: a product that knows its pages answers.
    virtual nlohmann::json GetProductInformation(int32_t productId) const
    {
        (void)productId;
        return nlohmann::json();
    }

    // For tests and the editor.
    const std::string& GetHostName() const { return mHostName; }
    const std::string& GetDescriptionFilePath() const { return mDescriptionFilePath; }
    const std::string& GetMidiControllersFilePath() const { return mMidiControllersFilePath; }
    bool IsInitialised() const final { return mInitialised; }
    bool IsSampleRateSupported() const { return mSampleRateSupported; }
    float GetMinSampleRate() const { return mMinSampleRate; }
    float GetMaxSampleRate() const { return mMaxSampleRate; }
    bool GetProcessHasRun() const { return mProcessHasRun.load(); }
    // True while an engine of a slot (the running one, or the incoming one
    // of a transition) still loads its samples in the background, as the
    // last block found it.
    bool AreSlotEnginesLoading() const { return mEnginesLoadingInBackground.load(std::memory_order_relaxed); }
    ProcessorsManager* GetProcessorsManager() const { return mProcessorsManager.get(); }
    // Whether the engines run here: a processors manager and its mixer.
    bool HasProcessors() const { return mProcessorsManager != nullptr && mProcessorsMixer != nullptr; }
    ParamMappingMgr& GetParamMappingMgr() final { return mParamMappingMgr; }
    // Product name from a module path: the file name after the last separator,
    // without a leading "lib" and without its extension.
    static std::string ProductNameFromModulePath(const std::string& modulePath);

    // Presets and the host state (BaseControllerPresets.cpp).
    PresetManager* GetPresetManager() const { return mPresetManager.get(); }
    JuceKorvaneLib::IPresetManager* GetPresetManagerInterface() const final;
    // Preset listeners of the editor's actions. The instrument reads its
    // actions before the preset manager exists: a listener added then is
    // kept and handed to the manager when it is made.
    void AddPresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) final;
    void RemovePresetListener(JuceKorvaneLib::IPresetManager::IListener* listener) final;
    bool IsApplyingPresetData() const final { return mApplyingPresetData; }
    // A state change is under way: a host state being restored, a preset
    // being loaded (its values being read into a set, then its loading
    // bracket up to the end of the load), or the undo history replaying a
    // step (until a jump that waits for an unfinished change has ended).
    bool IsStateChanging() const override;
    // A state change, or a drain of the host's coalesced automation.
    bool IsChangeBatch() const override { return mDrainingChanges || IsStateChanging(); }
    // Blocked: a slot's editor is being built, or a state change is under
    // way (what widgets must not answer with writes of their own).
    bool IsBlocked() const override { return IsAnySlotFlagged() || IsStateChanging(); }
    // Busy: what the editor-building query answers.
    bool IsBusy() const override { return IsGuiBuilding(); }
    // Reads one chunk into `target` and finishes it (host-state marks, clean-up).
    tresult readState(Steinberg::IBStream* stream, JuceKorvaneLib::PresetData& target);
    // The same, `intoHostState` telling that `target` becomes the host-state
    // preset (it keeps its own instrument version then).
    tresult readState(Steinberg::IBStream* stream, JuceKorvaneLib::PresetData& target, bool intoHostState);
    tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    // Applies the reserved entries and loads the preset into the live set.
    bool setStateFromPresetData(JuceKorvaneLib::PresetData& preset, bool applyModified) override;
    void AddReservedStateKeys(JuceKorvaneLib::PresetData& preset);
    // The host-state preset applied on the message thread; a state that a
    // later one replaced before it was applied is not applied on its own.
    bool ApplyHostState();
    // Message thread: the latest host state is in place (the host's writes
    // made since it was set included); `count`: the host states set so far.
    virtual void HostStateApplied(uint64_t count) { (void)count; }
    // Host states set so far (each one applied later on the message thread),
    // and those of them in place.
    uint64_t GetHostStatesPosted();
    uint64_t GetHostStatesApplied();
    // Off the message thread: waits (bounded) until what was carried there
    // before, a host state among it, has run.
    void WaitForPostedHostCalls();
    // Off the message thread: waits (bounded) until the host state with this
    // ticket (the count of states set when it was set) is in place.
    void WaitForHostState(uint64_t ticket);
    // The current preset with the live values.
    JuceKorvaneLib::PresetData GetCurrentPresetData() override;
    // The channel variation of an effect that comes in variations ("Stereo"
    // first); empty for any other product.
    const std::string& GetCurrentVariation() const { return mCurrentVariation; }
    bool InitDefaultPreset(const std::string& bank) override;
    const JuceKorvaneLib::PresetData& GetDefaultPreset() const { return mDefaultPreset; }
    // Engine swaps and slot fades, message thread; a preset load on the
    // loader's thread also fades, retires and releases engines
    // (FadeOutSlot, EndSlotFade, FinishEngineSwaps, ReleaseSlotEngine).
    virtual bool IsEngineSwapEnabled() const;
    void WaitForSlotFadeOut(uint32_t slot);
    void EndSlotFade(uint32_t slot);
    // With engine swapping a slot's fade reaches only the sound that a
    // transition still plays from the engine it replaced; the slot's engine
    // plays on. The outgoing sound fades out quickly, which ends the
    // transition; waits while it lasts, at most 100 ms. Any thread.
    void FadeOutSlot(uint32_t slot);
    void SwapSlotEngine(uint32_t slot, int32_t instrumentId, int32_t set);
    void FinishEngineSwaps();
    // Takes (true) or releases (false) the controller's hold on a slot's
    // processing; slot 0 stands for every slot.
    void LockSlotProcessing(bool lock, uint32_t slot);
    // The swap road of preset loads: ready engines kept by the processors
    // manager (min and max ready engines of the main processor, total room);
    // a load then prepares a new engine with the loaded values beside the
    // running one and swaps it in at a block boundary.
    void ConfigureEngineCache(uint32_t minCount, uint32_t maxCount, uint32_t capacity);
    // The limits (min, max ready engines) of each engine processor by its
    // id; a minimum above its maximum is lowered to the maximum.
    void ConfigureEngineCache(const std::unordered_map<int32_t, std::pair<uint32_t, uint32_t>>& limits,
                              uint32_t capacity);
    bool HasEngineCache() const { return mProcessorsManager != nullptr && mEngineCacheCapacity > 0; }
    // The preset transition that the instrument's EngineCache action names:
    // its kind and its wait-for-asynchronous-load flag. False when the
    // instrument has no such action (this controller reads no actions).
    virtual bool GetEngineCacheTransition(uint32_t& kind, bool& waitForAsyncLoad) const
    {
        (void)kind;
        (void)waitForAsyncLoad;
        return false;
    }
    // The transition record of the last block (read it only while no block runs).
    const SlotTransitionState& GetSlotTransitionState() const { return mSlotTransitionState; }
    // Builds the slot's standby engine and gives it the values of slot set
    // `set`; marks the set's slot as changing engine. Empty when no engine
    // could be made, else whether every value reached the engine.
    std::optional<bool> PrepareSlotEngine(uint32_t slot, int32_t set);
    // Ends a pending engine swap of the main slot, waiting for the audio
    // thread at most 2 s; false when it is still pending then.
    bool WaitForIdleEngineSwap();
    // Swaps the prepared engines of slots 0, 1 and 2 in together, each that
    // exists and changes instrument (one wait for the audio thread).
    void SwapAllSlotEngines(const std::array<int32_t, 3>& instrumentIds, int32_t set);
    // A standby engine left over (never while a swap of the slot is pending)
    // goes to the cache or the collector.
    void ReleaseSlotEngine(uint32_t slot);
    uint32_t GetEngineSlotCount() const;
    // Hands the slot's values to its engine.
    bool PushPresetToProcessors(uint32_t slot);
    // Slot-set commit and re-notification: the loaded set becomes current
    // (when `mode` is not 0), the engine prepared for it takes over and its
    // data streams are bound again.
    void CommitSlotSet(uint32_t slot, int32_t mode) override;
    void CommitSlotEngine(uint32_t slot, int32_t mode, bool swap);
    void SwapSlotSets(uint32_t slot);
    // Runs when a commit brings a slot another instrument (nothing here).
    virtual void SlotInstrumentChangeHook(uint32_t slot) { (void)slot; }
    virtual void KeepUnloadedSlotValues(uint32_t slot);
    // The loading set's object of parameter `id` (slot-qualified) takes the
    // current set's value and pending mark, without telling any listener.
    void CopySlotValueToSet1(uint32_t id);
    virtual void SwapMainSlotParamLists(uint32_t slot);
    // `done`, when given, is called once for each slot re-notified.
    virtual void RenotifyParamsAfterLoad(int32_t slot, int32_t source, const std::function<void()>& done = {});
    // The listeners of each parameter among `ids` (those a state moved)
    // hear of its value once, by the same rules as a renotification.
    void RenotifyChangedParams(std::vector<uint32_t> ids, int32_t source);
    void RenotifyParams(int32_t slot, int32_t source, const std::function<void()>& done = {});
    // After a preset was loaded into a slot (0 or -1: all slots): the MIDI
    // takeover starts over and the part GUIs follow the loaded parts.
    void OnPresetLoaded(int32_t slot);
    // Set when a whole preset was loaded into the initialised instrument
    // (not while preset data is applied), for the hardware link.
    bool IsPresetLoadedFlagSet() const noexcept { return mPresetLoadedFlag; }
    void RenotifySlotParams(uint32_t slot, int32_t source, const std::function<void()>& done = {});
    // Tells the host that parameter values changed (not while a host state applies).
    void NotifyHostParamValuesChanged();
    // The same from the host-values announcer's thread, for requests made on
    // the message thread while the host may be inside a call of its own
    // (after a host state, for values the engine changed).
    void AnnounceHostParamValues();
    // A preset about to go to the hardware: brought to the current version
    // when `convert` is set, and the sample files it names appended to
    // `resources` (source on disk, destination, root).
    void PrepareToSendToHardware(JuceKorvaneLib::PresetData& preset,
                                 std::vector<JuceKorvaneLib::FileToExport>& resources, bool convert) override;
    // The sample files of a preset leaving the plug-in (export) or coming in
    // (import), found by the preset's instrument: the description of the
    // samples manager of the slot that holds it, else that instrument's
    // actions file; nothing without one. Import writes the files it placed
    // into the samples folder and leaves the other entries in the list.
    void PrepareSampleExport(JuceKorvaneLib::PresetData& preset,
                             std::vector<JuceKorvaneLib::FileToExport>& files, bool inApp);
    void ImportPresetSamples(JuceKorvaneLib::PresetData& preset, std::vector<JuceKorvaneLib::FileToImport>& files);
    std::optional<SampleExportInfo> FindSampleExportInfo(int32_t instrumentId);
    // Audio thread, per block: swaps and fades before the mixer, fades after it.
    void AdvanceSlotTransitions(bool beforeMixer, int32_t frames);
    void DeactivateSlotTransitions();
    // Creates the preset manager and its browser (start of initialize) and
    // releases it (terminate).
    void CreatePresetManager();
    void ReleasePresetManager();

    // The editor: creation, lifetime and the GUI it shows.
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // createView's work, on the toolkit's message thread.
    Steinberg::IPlugView* CreateEditorView();
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    // The editor's help line stops describing the parameter it shows and
    // stops asking the engine about it.
    virtual void ClearEditorParameterDisplay();
    virtual void SetGuiVisible(uint32_t slot, bool open);
    bool IsSlotGuiVisible(uint32_t slot) const override;
    virtual void CreateViewComponent();
    // A builder of the product's GUI whose root is the editor's view
    // component or any other component (a preview).
    virtual std::unique_ptr<GuiBuilder> CreateUIBuilder(uint32_t slot, JuceKorvaneLib::DeclarativeUI::SmartComponent* root);
    // A builder of the main slot's GUI with the editor's services (preset
    // manager, undo, samples), for building part of that GUI into `root`
    // beside the running editor.
    std::unique_ptr<GuiBuilder> CreateEditorServicesUIBuilder(JuceKorvaneLib::DeclarativeUI::SmartComponent* root);
    // Slot 0's values told again to their listeners for a new editor's
    // widgets; the controller's own reactions skip them.
    void RenotifySlotParamsForGui();
    bool IsRenotifyingForGui() const { return mRenotifyingForGui; }
    // With `caseCheck`, the build compares the case of every image, font
    // and GUI file path with the names on disk and fails on a difference.
    bool BuildGUI(bool caseCheck) override;
    bool RebuildGUI() override;
    bool RebuildSlotGui(uint32_t slot, bool caseCheck = false);
    // Option bits of the builder that every build of the editor takes beside
    // its own: strict parameter names always, the record of used elements
    // in a build with case checks.
    void SetGuiBuildOptions(uint32_t options) { mGuiBuildOptions = options; }
    uint32_t GetGuiBuildOptions() const { return mGuiBuildOptions; }
    GuiBuilder* GetUIBuilder() const override;
    GuiViewComp* GetViewComponent() const;
    VuvivBaseView* GetPlugView() const;
    void ShowUnsupportedSampleRatePopup();
    // Closes the editor's message popup when it shows the unsupported-rate
    // message (on the message thread; elsewhere the popup stays).
    void DismissUnsupportedSampleRatePopup();
    // Connects the editor's missing-sample popup, when the GUI has one, to
    // the samples manager of every slot; called after each build and when a
    // slot's actions (and with them its samples manager) are loaded again.
    // After a build every manager also tells its listeners where its
    // samples stand.
    void ConnectSampleMissingPopup(bool announceSamples = false);
    static std::string MakeUnsupportedSampleRateText(float lowest, float highest);
    // Editor actions queued while no editor exists run at the next createView.
    void QueueEditorAction(std::function<void(BaseController&)> action);
    std::size_t GetQueuedEditorActionCount() const;
    virtual void PlayKeyboardNote(int32_t note, bool on, bool force);
    // The undo history that the editor's shortcuts walk (null: none).
    virtual JuceKorvaneLib::IUndoSystem* GetEditorUndo() { return &mUndoSystem; }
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
    // The store's content service (created when first needed, on the store
    // address of the settings): the catalogue is fetched at the first
    // reload of the store's packs, and pack content is delivered into
    // "<targetFolder>/<pack name>"; progress and ends reach the store
    // controller on the message thread.
    bool RequestPackContent(int32_t productId, const std::string& targetFolder, const std::string& kind);
    void RequestStoreCatalogue();
    // The preset browser's controller, handed to the preset manager when it
    // is created: the sound store's controller when soundStore is set, else
    // the generic browser controller, both over the preset database file
    // (none when the path is empty) for the instruments named.
    virtual void CreatePresetBrowserController(const std::string& databasePath,
                                               const std::vector<std::string>& instrumentNames, bool soundStore);
    // The instruments of the preset database, from the "database" element of
    // the editor's description (its "instruments", names of the maker's
    // products separated by commas; this product without them), then the
    // browser controller over it. False without a description or a presets
    // folder; an unknown instrument name throws.
    bool ReadDatabaseConfig(std::vector<int32_t>& instrumentIds);
    // The same from another description file.
    bool ReadDatabaseConfig(const std::string& guiFile, std::vector<int32_t>& instrumentIds);
    const std::vector<std::string>& GetDatabaseInstrumentNames() const { return mDatabaseInstrumentNames; }
    const std::vector<int32_t>& GetDatabaseInstrumentIds() const { return mDatabaseInstrumentIds; }
    // Gives the store controller its preview player and lets the preset
    // manager know while the store page is open.
    void ConnectSoundStore(JuceKorvaneLib::SoundStoreController& store);
    // The browser over the preset database speaks its browsing through this
    // controller's announcements, while the accessibility setting is on.
    void GiveBrowserAnnouncer(JuceKorvaneLib::PresetBrowserController& browser);
    // The browse tree of the browser shows on the connected keyboard's
    // display and tells it when browsing ends.
    void GiveBrowserKeyboard(JuceKorvaneLib::PresetBrowserController& browser);
    // Whether the instance offers the sound store and its previews: read
    // when the preset manager gets its browser controller, by the store's
    // pack refresh and when processing is set up (true adds the preview
    // streamer with its crossfader).
    virtual bool HasSoundStore() const { return false; }
    // Called with the slot's index just before an engine swap of the slot is
    // asked of the audio thread.
    virtual void BeforeSlotSwap(uint32_t /*slot*/) {}
    // Called on the audio thread at the block boundary where a slot starts
    // running its swapped-in engine; must not lock, wait or allocate.
    virtual void OnSlotEngineInstalled(uint32_t /*slot*/) {}
    // Audio thread: whether the message thread still waits for the swap it
    // asked for (it then holds the slot to set the new engine up).
    bool IsEngineSwapAwaited() const { return mEngineSwapAwaited.load(std::memory_order_seq_cst); }
    // The element listeners of the actions file that the product adds; the
    // frame knows none.
    virtual std::unique_ptr<IParamListener> CreateParamListener(const Korvane::XmlNode* node,
                                                                JuceKorvaneLib::DeclarativeUI::SShared& shared)
    {
        (void)node;
        (void)shared;
        return nullptr;
    }
    // Releases the GUIs of slots 1 and up (the count read again after each).
    virtual void ReleasePartGUIs()
    {
        for (uint32_t slot = 1; slot < GetSlotCount(); ++slot)
            ReleaseSlotGUI(slot, true);
    }
    // A slot's GUI: released, and built into the view component (light: the
    // small form). This controller has no part slots: nothing to release,
    // and no build succeeds.
    void ReleaseSlotGUI(uint32_t slot, bool flag) override
    {
        (void)slot;
        (void)flag;
    }
    bool BuildSlotGUI(uint32_t slot, bool light, bool flag) override
    {
        (void)slot;
        (void)light;
        (void)flag;
        return false;
    }
    // The slot record of what a part's GUI shows.
    SlotInfo* PartGuiRecord(uint32_t part);
    // Shows the GUI of part 1 to 3 of the current preset in the editor; a
    // part whose GUI cannot be built marks the build invalid (this controller
    // has no part slots to build one in). A part that needs a build shows its
    // splash first; the build follows 100 ms later as a delayed step, so that
    // the splash is painted without running a message loop inside the call.
    void LoadPartGUI(int32_t part);
    // The small GUI of part 1 or 2 of the current preset, when light part
    // GUIs are on (never in this product); true when there was nothing to
    // build or the build succeeded.
    bool BuildPartLightGUI(int32_t part);

    // The remote console (BaseControllerRemote.cpp):
    // made when the standalone application asks for it (message 2), replacing
    // the one held before; released at terminate.
    virtual std::unique_ptr<RemoteController> CreateRemoteController();
    RemoteController* GetRemoteController() const { return mRemoteController.get(); }
    void ReleaseRemoteController();

    // Undo (BaseControllerUndo.cpp): the history of the instance and the
    // recording of parameter changes and preset loads into it.
    void AddListener(JuceKorvaneLib::IUndoSystem::Listener* listener) override;
    void RemoveListener(JuceKorvaneLib::IUndoSystem::Listener* listener) override;
    JuceKorvaneLib::IUndoSystem& GetUndoSystem() override { return mUndoSystem; }
    void ApplyEncoderTurn(int32_t id, int32_t delta, float second) override;
    UndoSystem& GetUndoSystemImpl() { return mUndoSystem; }
    // Whether a change from that source may be recorded.
    bool ShouldRecordUndo(int32_t source, uint32_t id);
    // Records one parameter change before the value is applied.
    void RecordParameterChange(int32_t source, uint32_t id, const ParamValue& newValue, bool force);
    // The bracket of a preset load (part 0: the whole preset).
    void BeginPresetChange(int32_t part);
    void EndPresetChange();
    // Drops the open preset change without recording it.
    void CancelPresetChange();
    // The version of the plug-in, which its resources should carry too.
    static constexpr const char* kPluginVersionText = "5.0.0.6875";
    // The host and session information that the usage statistics keep.
    void HandHostInformationToPresetManager();
    void SetUndoEnabled(bool enabled, bool clear) override;
    bool IsUndoEnabled() const override { return mUndoEnabled; }
    // Called after a parameter change was recorded.
    virtual void OnParameterChangeRecorded(int32_t source, uint32_t id, const ParamValue& newValue)
    {
        (void)source;
        (void)id;
        (void)newValue;
    }

    // MIDI learn and assignments (BaseControllerMidi.cpp). The controller
    // is its own assignment manager: it answers the manager's questions
    // about parameters and MIDI learn, and every assignment change also
    // refreshes the feedback items of the MIDI output.
    ControllerMidiAssignments& GetMidiConfigManager() { return *this; }
    std::string GetParamName(int32_t paramId) const override;
    int32_t GetAssignmentParamId() const override;
    int32_t GetMidiAssignParamId() const override;
    bool IsMidiLearnOn() const override { return IsMidiLearnActive(); }
    int32_t GetSelectedParameter() const override;
    void SetSelectedParameter(int32_t paramId, bool fallback) override { SelectParamForLearn(paramId, fallback); }
    // A configuration removed (the editor's MIDI toolbar deletes the
    // current one) takes the MIDI-learn selection with it, and changes which
    // controller drives which parameter: the host is told.
    void DeleteConfig(const ConfigId& id) override;
    float GetParamNormalizedValue(int32_t paramId) const override;
    int32_t FindParamIdByName(const std::string& name) const override;
    // The controller's control actions follow the assignments of the
    // current configuration. Rebinding sets the takeover mode of the
    // keyboard's feedback controls, which the audio thread reads too.
    void NotifyConfigChanged() override;
    void NotifyAssignmentChanged(int32_t paramId, int32_t controller, int32_t channel, float minimum, float maximum,
                                 bool fallback) override;
    // Whether MIDI learn is on: the next control moved is assigned.
    bool GetMidiAssignmentFlag() { return GetMidiConfigManager().GetAudioAssignments().IsLearning(); }
    OutputMidiManager* GetOutputMidiManager() const { return mOutputMidi.get(); }
    // The controllers the user may choose from: the default controller first,
    // then those of the controllers file, its includes and the product's own
    // file, each name once after the first two (read at start; empty without
    // a controllers file).
    const std::vector<std::string>& GetSelectableControllerNames() const { return mSelectableControllers; }
    // The parameter whose edit this controller is performing for the host
    // right now, -1 for none.
    int32_t GetEditInProgress() const { return mEditInProgress; }
    // A new output MIDI manager replaces the current one, while the host does
    // not process (the audio thread feeds its sender). It counts as having
    // read its controllers.
    void SetOutputMidiManager(std::unique_ptr<OutputMidiManager> manager);
    // The output MIDI manager stops listening to the parameters its actions
    // watch and is deleted, its sender thread and port with it (terminate).
    void ReleaseOutputMidiManager();
    // The hardware link is up (true) or down: while it is up, the notes the
    // host plays reach the current MIDI controller's port (a manager made
    // later takes the state too). Any thread.
    void SetMidiOutputHardwareLinked(bool linked);
    OutputHWManager* GetOutputHWManager() const { return mOutputHW.get(); }
    void SetOutputHWManager(std::unique_ptr<OutputHWManager> manager);
    // The player of the sound store's demo songs, which "UrlAudioStreamerPlay"
    // starts and stops (null: none); a new one replaces the previous one.
    UrlAudioStreamer* GetUrlAudioStreamer() const { return mUrlAudioStreamer.get(); }
    void SetUrlAudioStreamer(std::unique_ptr<UrlAudioStreamer> streamer);
    // Plays a store preview (a pack's demo song) from an https address
    // through that player, made when first needed; an address that is not
    // https is refused, as every other request of the store is.
    bool PlayStorePreview(const std::string& url);
    // Stops the store preview playing (nothing without the player).
    void StopStorePreview();
    // Makes the sound store's preview player, whose end turns the play
    // switch off again.
    void CreateUrlAudioStreamer();
    bool IsMidiLearnActive() const { return mMidiLearn.load(); }
    bool SetMidiLearnActive(bool on) override;
    void SelectParamForLearn(int32_t id, bool flag);
    void ClearMidiLearnSelection() override;
    int32_t MIDICCAssignmentParamChanged() override;
    IMidiAssignmentManager* GetMidiAssignmentManager() override { return this; }
    // The editor's assignment changes go through the controller: it writes
    // the assignment record that the widgets' MIDI-learn overlays follow and
    // tells the host when asked.
    using ControllerMidiAssignments::SetMIDICCAssigned;
    bool SetMIDICCAssigned(int32_t id, int32_t controller, int32_t channel, bool fallback, bool notifyHost) override;
    // The editor's range, relative and editable edits: the configuration is
    // prepared for editing first (a factory one becomes a user copy), then
    // the manager stores the edit and announces it.
    void SetMIDICCRelative(bool relative, int32_t controller, int32_t channel, bool fallback) override;
    void SetMIDICCMinMax(float minimum, float maximum, int32_t controller, int32_t channel, bool fallback) override;
    bool SetMIDICCEditable(bool editable, int32_t controller, int32_t channel, bool fallback) override;
    bool SetMidiAssignmentTakeoverMode(int32_t mode, int32_t controller, int32_t channel, bool fallback) override;
    void RemoveMidiConfig(const std::string& name);
    static bool IsChannelPressure(int32_t controller) { return controller == 128; }
    static bool IsPitchBend(int32_t controller) { return controller == 129; }
    static bool IsProgramChange(int32_t a, int32_t b) { return a == 16 && b == 130; }
    virtual int32_t GetParamAssignedToController(int32_t controller, int32_t channel, bool fallback);
    virtual bool AcceptsMidiLearn(int32_t controller, int32_t channel)
    {
        (void)controller;
        (void)channel;
        return true;
    }
    virtual void LearnMidiController(int32_t controller, int32_t channel);
    void SetLastSelectedParameterId(int32_t id, bool unassign, bool switchLearn) override;
    // A parameter picked in map-assign mode: it becomes the destination of
    // the control being assigned, or joins the macro being edited.
    void AssignPickedParamToMapTarget(int32_t id);
    // A product that transfers parameters between parts may take the
    // editor's parameter picks for that; this one does not.
    virtual bool IsParamTransferPicking() const { return false; }
    virtual void ParamTransferPicked(int32_t id) { (void)id; }
    // Whether the instrument declares the learn selection parameter.
    bool HasMidiLearnSelection() const;
    // An incoming controller value applied to the parameter assigned to the
    // controller: none is assigned, it was applied, or the parameter holds
    // data, which no controller value sets.
    enum class MidiAssignmentResult { kNotAssigned, kApplied, kRefused };
    MidiAssignmentResult ApplyMidiAssignment(int32_t controller, int32_t channel, float value);
    // A complete RPN or NRPN message applied to the parameter that the
    // current configuration assigns to it; false when none is.
    bool ApplyMidiRpnAssignment(const RpnMessage& message);
    // The parameter and value a complete RPN or NRPN message of the
    // controller keyboard's configuration sets; false when none.
    virtual bool ResolveRpnMessage(int32_t& id, ParamValue& value, const RpnMessage& message);
    // Start-up of the MIDI configurations: the preference files, the
    // controller files, then the configuration of the selected controller.
    void LoadMidiConfigurations();
    // Where the controller output configuration comes from: the product's
    // display name, the shared folder, the controllers file beside the
    // description and the product's own file in the shared folder.
    struct ControllerFiles
    {
        std::string product;
        std::string shared;
        std::string controllers;
        std::string productControllers;
    };
    ControllerFiles FindControllerFiles() const;
    // The controllers the user can choose from, in the files' order (none
    // without a controllers file).
    static std::vector<std::string> ReadSelectableControllerNames(const ControllerFiles& files);
    // "MIDI Controller" shows the controller chosen at start (a generic one
    // while none is connected) and its configuration applies.
    void ShowChosenMidiController();
    // The output MIDI manager (made when there is none) reads the
    // controllers file: its controllers, the learned RPN and NRPN actions and
    // the parameters it listens to. productControllersPath: the product's
    // own controllers file in the shared folder, read after the includes
    // (empty: none).
    void LoadOutputMidiControllers(const std::string& controllersPath,
                                   const std::string& productControllersPath = {});
    // The keyboard manager from CreateOutputHWManager over the keyboard
    // link, with the builder of its screen tree.
    void SetUpOutputHWManager();
    // Hands the output MIDI manager's sender (or none) to the audio side.
    void PublishMidiOutput();
    // Makes the output MIDI manager object (a product or a test gives its own).
    virtual std::unique_ptr<OutputMidiManager> MakeOutputMidiManager(OutputMidiManager::Host* host)
    {
        return std::make_unique<OutputMidiManager>(host);
    }
    // An rpn or nrpn action of the keyboard sent through its port.
    void SendParamNumberAction(bool nrpn, IMidiOutputPort& port, const MidiControllerAction& action,
                               const ParamValue& value);
    // On a controller that displays values, a parameter a control moved (or
    // would move, before it picks the value up) leaves the editor's help
    // line and a bound keyboard shows it.
    void ShowParameterOnKeyboard(uint32_t id, float value, int32_t controller, int32_t takeover, bool takenOver);
    // A parameter's name and value text as the keyboard shows them.
    bool DescribeParamForKeyboard(uint32_t id, float value, std::string& name, std::string& text);
    // The editor's hardware status text: what the keyboard shows of a
    // parameter moved from it, "" when the keyboard went back.
    void SetHardwareStatusText(const std::string& text);
    std::string GetHardwareStatusText() const;
    // The editor's status line of the controller keyboard: the component of
    // the GUI description that shows the hardware status text (kept when
    // no editor is built).
    static constexpr const char* kHardwareStatusTextName = "Hardware Status Text";
    void ShowHardwareStatusText(const std::string& text);
    // A bound keyboard shows the loaded preset (from any thread: the display
    // is written on the message thread).
    void ShowLoadedPresetOnKeyboard();
    // The keyboard's Save light follows the preset manager's modified flag
    // (from any thread: the light is set on the message thread).
    virtual void RefreshHardwareSaveLight();
    // The preset manager's notifications, which move the keyboard's Save
    // light (the controller listens from its construction on).
    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override { RefreshHardwareSaveLight(); }
    void OnPresetLoadingEnded() override { ArmHardwareSaveLight(); }
    // After a load the Save light is armed: the keyboard may light it.
    void ArmHardwareSaveLight();
    // The parameter id of a name of the controllers file (reserved names
    // first), -1 for an unknown one.
    int32_t FindControllerParamId(const std::string& name) const;
    // The configuration text of a host state (untrusted).
    void RestoreMidiConfiguration(const std::string& text);

    // Reactions to the reserved parameters and controller-keyboard input:
    // the controller listens to its reserved parameters itself. The values
    // told again to the widgets of a new editor are no changes: the
    // controller has reacted to them already (a port would be opened again,
    // its question asked at every opening).
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) final;
    // The ids in slot 0 of the reserved parameters by name (absent when the
    // instrument does not declare them).
    std::optional<uint32_t> FindReservedSlotParam(std::string_view name) const;
    std::optional<uint32_t> FindReservedVstParam(std::string_view name) const;
    std::optional<uint32_t> FindReservedInternalParam(std::string_view name) const;
    // Registers the reactions with the notifiers of slot 0's parameters.
    void RegisterReservedParamReactions();
    BrowseStep GetBrowseStep(uint32_t id, float value);
    virtual BrowseStep AccelerateBrowseStep(int32_t step);
    void NudgeParamValue(int32_t id, const BrowseStep& step);
    float ToggleButtonValue(uint32_t id, float value);
    // Part controls of the controller keyboards.
    bool UpdateMPESettings(uint32_t id);
    void SetPartOctaveOrTranspose(int32_t part, int32_t step, bool transpose);
    // Step the MIDI channel of part 1 or 2, or the key-range item (start or
    // stop of a part) that the keyboard's range screen edits, by items.
    void StepPartMidiChannel(int32_t part, int32_t step);
    void StepPartNoteRange(int32_t step);
    virtual void DisplayTextOnKeyboard(const std::string& text);
    // While a part button of the keyboard is held, an edited parameter
    // toggles its transfer to that part ("SlotTransfer<part>_<name>"), once
    // per edit.
    void TogglePartTransfer(uint32_t id, float value);
    virtual void BrowsePreset(const BrowseStep& step);
    virtual void ValidatePreset(bool start);
    // The filter selection of the browser moved and validated from the keyboard.
    void BrowseFilter(const BrowseStep& step, bool flag);
    void ValidateFilter(bool start);
    // Brings the editor to its library page when the browser is not on screen.
    virtual void OpenLibraryPageIfHidden();
    // The next release of the validate button loads nothing (set by the
    // keyboard integration when it used the press itself).
    void SetSkipNextValidation(bool skip) { mSkipNextValidation = skip; }
    bool IsActiveFilterPreset() const { return mActiveFilterPreset; }
    bool IsActiveFilterCategory() const { return mActiveFilterCategory; }
    // The process-wide accessibility switch, kept in the accessibility state
    // file; announcements go to the screen reader through the GUI toolkit
    // unless a test replaces the announcer.
    static bool IsAccessibilityEnabled();
    static void SetAccessibilityEnabled(bool enabled);
    void SaveAccessibilityState(bool enabled);
    // (enabled, read): what the accessibility-state file holds; not read when
    // it cannot be opened.
    std::pair<bool, bool> LoadAccessibilityState() const;
    // At start: the stored state switches "EnableAccessibility"; without one
    // the parameter's value is stored.
    void RestoreAccessibilityState();
    const std::string& GetAccessibilityStateFilePath() const { return mAccessibilityStateFilePath; }
    void SetAccessibilityStateFilePath(const std::string& path) { mAccessibilityStateFilePath = path; }
    using Announcer = std::function<void(const std::string&)>;
    void SetAnnouncer(Announcer announcer) { mAnnouncer = std::move(announcer); }
    void Announce(const std::string& text);
    // True when the browser reactions must skip a change of that source.
    virtual bool HandleBrowserKey(int32_t source);
    // The MIDI controller choice, keyboard browsing and paging of the
    // keyboard's mapping banks (BaseControllerMidi.cpp).
    virtual void SelectMidiControllerByName(const std::string& name);
    // The name a controller model saved by an older version goes by now.
    static std::string CurrentControllerModelName(const std::string& stored);
    // After a host state: the MIDI controller whose name the state holds.
    void SelectMidiControllerSavedInState();
    // Loads the preset browsed on the keyboard unless the keyboard takes it;
    // with stopTimer, ends the browse timer and marks the browse applied.
    void ApplyBrowsedPreset(bool stopTimer);
    bool IsBrowseApplied() const { return mBrowseApplied; }
    // The answer of the browser when it handled the page, else 0.
    virtual int32_t NextMappingPage();
    void SendPresetNameToKeyboard();
    // 0 plug-in, 1 hardware browsing, 2 locked to the keyboard.
    void SetBrowserMode(int32_t mode);
    // The MIDI output is about to leave the current controller (after its
    // on_close actions): a product says goodbye on that controller here.
    virtual void OnOutputControllerLeaving();
    // The output port of the chosen controller; a port that does not open
    // asks the user to retry (at once with an editor, else when the next
    // editor is created).
    virtual void OpenMidiControllerPort(const std::string& name);
    void ShowMidiPortRetryPopup(const std::string& name);
    // "_Q" on the screen of a "Pocklet 3" when the plug-in closes.
    void SendClosingTextToKeyboard();
    // Runs an action once after a delay in milliseconds on the message
    // thread (the toolkit's one-shot timer unless replaced). The controller
    // wraps its actions so that they do nothing once it is gone.
    using DelayedCallRunner = std::function<void(int, std::function<void()>)>;
    void SetDelayedCallRunner(DelayedCallRunner runner) { mDelayedCall = std::move(runner); }
    void CallAfterDelay(int milliseconds, std::function<void(BaseController&)> action);
    bool IsKeyboardStartupDone() const { return mKeyboardStartupDone; }
    bool IsShiftHeld() const { return mShiftHeld; }
    // Whether part button 0 ("Live"), 1 or 2 of the keyboard is held.
    bool IsPartButtonHeld(int32_t part) const;
    // The current preset is a multi with both parts.
    bool IsCurrentPresetMulti() const;

    // NKS hosts (NksIntegration.cpp): key colours, parameter metadata and
    // the vendor calls of a VST2 host.
    NKSHostNotifier& GetNKSHostNotifier() { return mNksNotifier; }
    void UpdateNKSKeyColours(int32_t id);
    std::vector<std::pair<uint32_t, std::string>> GetNKSPerformanceParams();
    std::vector<Nks::Group> GetNKSGroups();
    // Writes the metadata document to the stream with one write; 0 when
    // written, 1 otherwise (a null stream, a document the writer refused, a
    // failed write).
    int32_t WriteNKSMetadata(Steinberg::IBStream* stream);
    // Takes the VST3 host's NKS interface from its context (none: cleared).
    void SetNKSHost(Steinberg::FUnknown* context);
    // Under an NKS host, (re)starts the one-shot timer that sends the key
    // colours 500 ms later.
    void StartNKSColourTimer();
    // A vendor call of the host: 1 when handled (reply written when given).
    int32_t OnNKSVendorCall(int32_t opcode, int64_t size, void* reply);
    // Writes the navigation to "<product>_NKS2.txt" in `folder` (the
    // desktop when empty); the text written.
    virtual std::string DumpNKSNavigation(const std::string& folder = std::string());
    // IVst2HostLink
    void SetVst2Host(vst3support::vst2::AEffect* effect, vst3support::vst2::HostCallback host) override;
    vst3support::vst2::VstIntPtr OnVst2VendorSpecific(vst3support::vst2::VstInt32 index,
                                                      vst3support::vst2::VstIntPtr value, void* ptr,
                                                      float opt) override;

    // The stand-alone application (BaseControllerStandalone.cpp): the
    // controller is its notifier and its listener. Attaching also sends the
    // controller's MIDI port settings and the sample-rate range.
    JuceKorvaneLib::StandaloneHostNotifier& GetStandaloneNotifier() { return *this; }
    void SetHost(JuceKorvaneLib::IStandaloneHostApp* app) override;
    void OnStandaloneMessage(int32_t type, const void* data) override;
    // Makes the remote console (BaseControllerRemote.cpp).
    virtual void CreateStandaloneRemoteController();
    virtual void CloseFirstStartPopup();
    int32_t GetMidiChannelSetting() const { return mMidiChannelSetting; }
    bool IsMultiCore() const { return mMultiCore.load(); }

protected:
    // Takes a listener off the notifier of a parameter; an unknown id is
    // logged with the label of the id and the operation that was asked.
    void RemoveRegisteredListener(int32_t id, IParamListener* listener, const char* label, const char* function,
                                  int line);
    // Destroys the editor's widgets (on the toolkit's thread) while the whole
    // controller still exists: a derived controller whose widgets use its own
    // members calls it first in its destructor, since the base would destroy
    // them only after those members.
    void DestroyEditor();
    // Serialises parameter writes and state calls that hosts may make from
    // several of their threads at once. Taken only on host threads, never by
    // the audio thread; recursive because a state load sets parameters.
    std::recursive_mutex mHostCallMutex;
    HostComponentHandler mHostHandler;

    // The host-visible parameter values kept in the host state.

    // The processing core of one block with audio.
    void ProcessCore(Steinberg::Vst::ProcessData& data);
    void FlushParameterChanges(Steinberg::Vst::ProcessData& data);
    static void LimitOutputs(Steinberg::Vst::ProcessData& data);
    void ReleaseEngineSide();
    // The first step of terminate, for derived controllers to take before
    // they tear down anything the message thread's posted work uses: lets
    // the posted host calls through and stops posted preset load steps.
    // Taken once; terminate takes it again harmlessly.
    void StopMessageThreadWork();

    bool mInitialised = false;
    std::atomic<bool> mTerminating{false};
    std::atomic<bool> mMessageThreadWorkStopped{false};
    std::string mDescriptionFilePath;
    std::string mMidiControllersFilePath;
    std::vector<std::string> mSelectableControllers;
    std::string mActionsFilePath;
    std::string mGuiFilePath;
    uint32_t mGuiBuildOptions = 0;
    std::vector<std::string> mDatabaseInstrumentNames;
    std::vector<int32_t> mDatabaseInstrumentIds;
    std::string mAccessibilityStateFilePath;
    std::string mProductName;
    // Set by the message thread while it applies a preset's data (release
    // order), read by the audio thread (acquire): the blocks meanwhile are
    // silent and keep their notes in mHeldNotes for the first block that
    // runs the engines again.
    std::atomic<bool> mApplyingPresetData{false};
    bool mPresetLoadedFlag = false;
    // DrainCoalescedChanges is applying the host's automation.
    bool mDrainingChanges = false;
    // Slots (bit per slot) whose preferences changed during a drain or a
    // state: their file is written once, when it is over.
    uint32_t mPreferencesToSave = 0;
    void SavePendingPreferences();
    void CreateProgramChangeUnits(uint32_t firstProgramChangeId);
    const ParamDescriptor* FindNamedParamDescriptor(const std::string& name, float* defaultValue,
                                                    int32_t instrumentId) const;
    // The editor takes the size of that name (none when empty or unknown).
    void ApplyGuiSize(const std::string& size);
    // A size chosen during a batch of changes is taken once, after it.
    std::string mGuiSizeAfterBatch;
    JuceKorvaneLib::DeclarativeUI::CoalescedCall mApplyGuiSizeAfterBatch{
        [this] { ApplyGuiSize(std::exchange(mGuiSizeAfterBatch, std::string())); }};
    int32_t mHostKind = 0;
    int32_t mProductInstrumentId = 0;
    int32_t mPanicParamId = -1;
    std::string mHostName;
    std::string mResourcesVersion;
    // Shared only with the start-up task that reports "Boot first message"
    // (it holds a weak reference).
    std::shared_ptr<JuceKorvaneLib::Performance::IPerformanceManager> mPerformance;
    // Keeps the process-wide performance logger alive while the instance
    // lives, so the mixers' measure sets of later engines reuse it.
    CRefCountedSingleton<PerfLogger>::Ref mPerfLogRef;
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
    // Set by the message thread when it needs the slot's transition over
    // (the next preset waits for it); the audio thread fades the outgoing
    // sound out quickly.
    std::atomic<bool> mHurryTransition{false};
    // Raised by the message thread from its swap request to the end of its
    // wait for the audio thread.
    std::atomic<bool> mEngineSwapAwaited{false};
    uint32_t mEngineCacheCapacity = 0;
    // The controller's threads (the message thread, and the preset loader's
    // thread during a load) take engines out of the processors manager's
    // standby and outgoing entries, hand them to its cache, and walk the
    // entries, one at a time. Never taken on the audio thread.
    std::mutex mEngineEntriesMutex;
    // FinishEngineSwaps for the engine timer's tick: skipped while the
    // engine entries are busy. Both retire under mEngineEntriesMutex.
    void FinishEngineSwapsOnTick();
    void RetireSwappedEngines();
    std::atomic<bool> mProcessHasRun{false};
    std::atomic<bool> mEnginesLoadingInBackground{false};
    std::atomic<bool> mMultiCore{false};
    // The latency the host last read (-1: it has not asked yet).
    std::atomic<int64_t> mHostLatency{-1};
    // The latency last announced to the host since it last read one (-1:
    // none): a second notice of the same value is not sent.
    std::atomic<int64_t> mAnnouncedLatency{-1};
    bool mSampleRateSupported = true;
    float mMinSampleRate = 44100.0f;
    float mMaxSampleRate = 384000.0f;
    std::vector<float> mInPlaceScratch[2];
    float* mSubstitutedInputs[2] = {nullptr, nullptr};
    // Audio thread only (cleared on deactivation, when no block runs).
    vst3support::HeldNoteEvents mHeldNotes;
    bool mMessageThreadAcquired = false;
    bool mLogStarted = false;

    // Slots, parameters and their listeners: the notifiers of both slot sets
    // (two flag bytes after them; initialize clears the second), and the one
    // that answers for them all, which slot handles carry.
    std::unique_ptr<ParameterNotifierBlock> mNotifiers{std::make_unique<ParameterNotifierBlock>()};
    ParameterNotifier& mNotifier{mNotifiers->GetFront()};
    // Whether the parts of a multi show their light GUIs.
    bool mPartLightGuiEnabled = false;
    bool mRenotifyingForGui = false;
    // The handles of slot 0 per set, made by the constructor (every parameter
    // read asks for one).
    std::array<SlotHandle, 2> mMainSlotHandles{};
    Steinberg::Vst::ParameterContainer mParametersSet1;
    MainSlot mMainSlot0;
    MainSlot mMainSlot1;
    SlotInfo mSlotInfo[2];
    int32_t mNextControllerId = kPredefinedControllerIdsCount;
    int32_t mParamIdAutomation = -1;
    int32_t mEditInProgress = -1;
    // The edits last reported to the host, by parameter: the value, when,
    // and how many host states had been set by then. A host may hand an
    // edit it heard back to the controller later (JUCE keeps the values it
    // hears off its own message thread for its next flush, which comes
    // before its next state call): handed back after a state it set since,
    // the value is one the state replaced, not a new edit
    // (IsLateEchoOfReportedEdit).
    struct ReportedEdit
    {
        float value = 0.0f;
        std::chrono::steady_clock::time_point when;
        uint64_t statesPosted = 0;
    };
    std::mutex mReportedEditsLock;
    std::unordered_map<uint32_t, ReportedEdit> mReportedEdits;
    void NoteReportedEdit(uint32_t id, float value);
    bool IsLateEchoOfReportedEdit(uint32_t id, float value);
    int32_t mHostGestureParam = -1;
    int32_t mHostCode = 0;
    int32_t mMidiChannelSetting = 0;
    bool mMappingInitialisation = false;
    bool mSlotSetUpInProgress = false;
    MidiRPN mMidiRPN;
    // Changes made on the audio thread, carried to the message thread.
    AudioToMessageQueue mAudioChanges;
    // The keys the host played (note-ons), carried to the message thread for
    // the controller keyboard's part buttons; a full ring drops a key.
    SpscRing<int16_t> mPlayedKeys{256};
    // The host's automation of the main slot's host parameters made off the
    // message thread: the latest value per parameter and one drain.
    CoalescedParamChanges mCoalescedChanges;
    // Presets and host state: the manager, the preset read by setState
    // (applied on the message thread), the component-state preset of one
    // host setup, the init preset, and the count of applied host states.
    std::unique_ptr<PresetManager> mPresetManager;
    std::string mCurrentVariation;
    std::vector<JuceKorvaneLib::IPresetManager::IListener*> mEarlyPresetListeners;
    // Hands the listeners added before the preset manager existed to it.
    void HandEarlyPresetListeners();
    std::mutex mHostStateLock;
    JuceKorvaneLib::PresetData mHostStatePreset;
    JuceKorvaneLib::PresetData mPendingComponentState;
    JuceKorvaneLib::PresetData mDefaultPreset;
    std::condition_variable mHostStateApplied;
    uint64_t mHostStatesPosted = 0;
    uint64_t mHostStatesApplied = 0;
    // From setState until the message thread has applied that state (under
    // mHostStateLock, the flag also read without it): what the host reads of
    // its parameters is what the state gives them (NaN: a parameter the state
    // leaves alone), and the changes made meanwhile off the message thread
    // (the host's writes among them), in their order, follow the state
    // instead of going before it.
    std::atomic<bool> mHostStatePending{false};
    std::vector<double> mPendingHostValues;
    // A value of a host parameter that the engine changed itself (a type's
    // recalled settings) is told to the host with one restart per message
    // tick: set while that restart is on its way.
    std::atomic<bool> mEngineValuesToAnnounce{false};
    std::unique_ptr<HostValuesAnnouncer> mHostValuesAnnouncer;
    struct WriteAfterHostState
    {
        bool ifChanged = false;
        int32_t source = 0;
        uint32_t id = 0;
        ParamValue value;
    };
    std::vector<WriteAfterHostState> mWritesAfterHostState;
    // The value a host state still to be applied gives host parameter `id`.
    std::optional<double> PendingHostValue(uint32_t id);
    // Keeps a change made off the message thread while a state waits to be
    // applied; false when none waits.
    bool KeepWriteAfterHostState(bool ifChanged, int32_t source, uint32_t id, const ParamValue& value);
    // Barriers that getState sends through the message queue (under
    // mHostStateLock): host calls carried to the message thread before it
    // are in the state it writes.
    uint32_t mBarriersPosted = 0;
    uint32_t mBarriersPassed = 0;
    // The slot of a parameter id and the descriptors of the slots' instruments,
    // for the mapping manager (macros and mapped controls span three slots).
    InstrumentParamDescProxy mParamDescProxy{3};
    // Macros and mapped controls; after the notifier and the slots, so that it
    // leaves their listener lists before they go away. It reads the
    // controller's MIDI assignments.
    ParamMappingMgr mParamMappingMgr{this, this, &mParamDescProxy};
    // The editor's state (view component, builder, current view, queued
    // actions); created on first use.
    std::unique_ptr<EditorState, EditorStateDeleter> mEditor;
    EditorState& Editor();
    // Whether each slot's editor shows; read by the audio thread too (it
    // reads the values only an editor shows while it does), so it lives as
    // long as the controller, not the editor's state.
    std::array<std::atomic<uint8_t>, 3> mSlotGuiVisible{};
    const EditorState* FindEditor() const { return mEditor.get(); }
    // The sound store's offers, store key and preview mode; shared so that a
    // task posted to the message thread can tell that the controller is gone.
    static std::shared_ptr<StoreState> MakeStoreState();
    std::shared_ptr<StoreState> mStore{MakeStoreState()};
    // The remote console, when the standalone application asked for one.
    std::unique_ptr<RemoteController, RemoteControllerDeleter> mRemoteController;

    // Undo history and its recording state (BaseControllerUndo.cpp).
    struct PresetChangeRecord
    {
        JuceKorvaneLib::PresetData before;
        bool modifiedBefore = false;
        bool open = false;
        bool enabledBefore = true;
        int32_t part = 0;
    };
    // Posts the continuation of an unfinished undo step to the message thread.
    static UndoSystem::TaskPoster MakeUndoTaskPoster();
    UndoSystem mUndoSystem{MakeUndoTaskPoster()};
    bool mUndoEnabled = true;
    bool mControllerFlagC = false;
    std::set<uint32_t> mMappingEchoIds;
    JuceKorvaneLib::PresetData mUndoReferencePreset;
    PresetChangeRecord mPresetChange;
    std::string mUndoSelectionKey;
    bool mConversionTransactionOpen = false;

    // MIDI learn, MIDI output, the keyboard integration and the reactions'
    // state (BaseControllerMidi.cpp).
    std::atomic<bool> mMidiLearn{false};
    // What the output MIDI manager asks of this controller; outlives it.
    class OutputMidiLink;
    std::unique_ptr<OutputMidiManager::Host> mOutputMidiLink;
    // What the keyboard integration asks of this controller; outlives it.
    class KeyboardLink;
    std::unique_ptr<OutputHWManager::Host> mKeyboardLink;
    std::unique_ptr<OutputMidiManager> mOutputMidi;
    // mOutputMidi has its controllers (it read a controllers file, or came
    // whole): the controller shown at start is chosen from them from then on.
    bool mOutputMidiControllersRead = false;
    // mOutputMidi as the audio thread and the hardware link reach it (null
    // while there is no manager), and the link's state.
    std::atomic<OutputMidiManager*> mMidiOutputForAudio{nullptr};
    std::atomic<bool> mMidiOutputLinked{false};
    std::unique_ptr<UrlAudioStreamer, UrlAudioStreamerDeleter> mUrlAudioStreamer;
    // The player as the audio thread mixes it: cleared (and its use waited
    // for on the message thread) before the player is replaced.
    std::atomic<UrlAudioStreamer*> mPreviewForAudio{nullptr};
    std::atomic<bool> mPreviewInUse{false};
    int32_t mPreviewBlockSize = 0;
    double mPreviewSampleRate = 0.0;
    std::unique_ptr<OutputHWManager> mOutputHW;
    float mKeyboardAccumulator = 0.0f;
    bool mKeyboardStartupDone = false;
    bool mLatencyLatch = false;
    MpeSettings mMpeCache;
    bool mShiftHeld = false;
    std::array<bool, 3> mPartButtonHeld{};
    // The transfer parameters already toggled by the current edit.
    std::vector<uint32_t> mSlotTransfer;
    bool mBrowseApplied = false;
    bool mSkipNextValidation = false;
    bool mActiveFilterPreset = false;
    bool mActiveFilterCategory = false;
    Announcer mAnnouncer;
    // Numbers the part-GUI loads: a deferred build runs only for the latest.
    uint32_t mPartGuiRequest = 0;
    DelayedCallRunner mDelayedCall;
    // Expires with the controller: delayed actions and dialog answers test it.
    std::shared_ptr<int> mLifeToken = std::make_shared<int>(0);
    bool ReactToReservedParam(uint32_t id, float v, int32_t source);
    NKSHostNotifier mNksNotifier;
    // The NKS interface of the VST3 host, when it offers one.
    Steinberg::IPtr<nks::INKSHost> mNksHost;
    // Sends the key colours once, a while after an editor opened under an
    // NKS host; deleted on the message thread (NksIntegration.cpp).
    class NKSColorUpdaterTimer;
    struct NKSColorUpdaterTimerDeleter
    {
        void operator()(NKSColorUpdaterTimer* timer) const;
    };
    std::unique_ptr<NKSColorUpdaterTimer, NKSColorUpdaterTimerDeleter> mNksColourTimer;
};

} // namespace Korvane::WrapperLib
