#pragma once
// The parameter mapping manager: lets a few source controls (the macro
// knobs, the hardware controls, the plain mapped controls) drive many
// parameters of the instrument, per slot (0 the main instrument, 1 and 2 the
// parts of a multi preset). It reads the default destinations from
// "mapping.pref.xml", builds each slot's mapping families from the
// instrument's descriptors, and moves the targets when a source moves.
//
// One manager per controller, held by the controller as a data member. All
// operations run on the controller's message thread and take no lock; only
// mMappingsChanged is read from the audio path.
#include <array>
#include <atomic>
#include <unordered_map>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/Interfaces/IMappingController.h"
#include "wrapperlib/Macros/EngineMappings.h"
#include "wrapperlib/Macros/ParamMappingInstrumentData.h"
#include "wrapperlib/Macros/ParamMappingTypes.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/math/ArithmeticExpression.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
class PresetData;
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::WrapperLib {

class BaseParameter;
using JuceKorvaneLib::IMidiAssignmentManager;
class MacroContentPanel;

// The per-slot arrays of present parameter values that the engine's start
// values are computed from (floats indexed by local id); a slot without
// arrays reads the parameters themselves.
struct EngineValueArrays
{
    std::array<const std::vector<float>*, 3> mVst{};
    std::array<const std::vector<float>*, 3> mInternal{};
};

using EngineDrivingCache = std::unordered_map<int32_t, DrivingMappingList>;
using EngineTargetCache = std::unordered_map<int32_t, EngineTargetList>;

// One mapping read by a slot load: its source, its target, a spare field and
// its position among the consecutive mappings of the same source.
struct LoadedMapping
{
    int32_t mSource = -1;
    int32_t mTarget = -1;
    int32_t mSpare = -1;
    uint32_t mOccurrence = 0;
};

// One mapping of the current slot as the summary lists it: its source, its
// target, the target of that target and its index.
struct MappingSummaryEntry
{
    int32_t mSource = -1;
    int32_t mTarget = -1;
    int32_t mTargetOfTarget = -1;
    int32_t mIndex = 0;
};

// One target candidate offered for a mappable parameter.
struct DefaultTargetItem
{
    int32_t mSlot = 0;
    std::string mParamName;
    std::string mDisplayText;
};

// The flags of a preset that steer which defaults a slot load applies.
struct PresetLoadFlags
{
    int32_t mMulti = 0;
    bool mPartSelection = false;
    bool mPartLock1 = false;
    bool mPartLock2 = false;
    bool mUnnamed = false;
    int32_t mPlaylistPreset = 0;
    std::string mFirstHostVersion;
    std::string mLastHostVersion;
    static PresetLoadFlags Of(const JuceKorvaneLib::PresetData& preset);
};

// The preset browser and the controller keyboard as the slot selection sees
// them. This base accepts no hardware part selection and does nothing else;
// the manager's own peers are its preset manager's browser controller and
// its part display.
class IMappingSlotPeers
{
public:
    virtual ~IMappingSlotPeers() = default;
    // A part button asks for part `partIndex` while `selectedSlot` is selected.
    virtual bool HandleHardwarePartSelection(uint32_t selectedSlot, uint32_t partIndex)
    {
        (void)selectedSlot;
        (void)partIndex;
        return false;
    }
    // The browser selects a slot / is told the selected slot.
    virtual void SelectBrowserSlot(uint32_t slot) { (void)slot; }
    virtual void SetBrowserSelectedSlot(uint32_t slot) { (void)slot; }
    // The controller keyboard shows the selected part.
    virtual void UpdatePartDisplay() {}
};

// Positions of the reserved parameters the manager uses.
namespace MappingReserved {
inline constexpr uint32_t kControllerTabSelect1 = 3;
inline constexpr uint32_t kMapAssignModeOn = 11;
inline constexpr uint32_t kMapControllerTab = 12;
inline constexpr uint32_t kMacroEdited = 13;
inline constexpr uint32_t kCurrentMapAssignTargetParamId = 14;
inline constexpr uint32_t kMacroAssignedParamIdChanged = 15;
inline constexpr uint32_t kSplitPointMode = 39;
inline constexpr uint32_t kMidiAssign = 2;             // reserved internal
inline constexpr uint32_t kMidiCcAssignmentTarget = 3; // reserved internal
inline constexpr uint32_t kMidiController = 7;         // reserved internal
inline constexpr uint32_t kMidiControllerName = 8;     // reserved internal
inline constexpr uint32_t kHardwareMappingChanged = 19; // reserved internal
} // namespace MappingReserved

// Change sources the manager writes with.
namespace MappingSource {
inline constexpr int32_t kEdit = 2;
inline constexpr int32_t kDerived = 8;
inline constexpr int32_t kTotal = 9;
inline constexpr int32_t kGesture = 11;
} // namespace MappingSource

class ParamMappingMgr : public IParamListener
{
public:
    // `paramDescProxy` may be null: the manager then resolves slots with a
    // proxy of its own for the three slots.
    ParamMappingMgr(IMappingController* controller, IMidiAssignmentManager* midiAssignmentManager,
                    const InstrumentParamDescProxy* paramDescProxy);
    ~ParamMappingMgr() override;
    ParamMappingMgr(const ParamMappingMgr&) = delete;
    ParamMappingMgr& operator=(const ParamMappingMgr&) = delete;

    // ---- life cycle ----
    bool Initialize(JuceKorvaneLib::IPresetManager* presetManager, int32_t instrumentId);
    // Takes the preset manager back (null) before the controller lets it go,
    // or hands one over to a manager set up without it: slot loads read the
    // current preset's flags, versions and stored assignments.
    void SetPresetManager(JuceKorvaneLib::IPresetManager* presetManager);
    bool InitializeSlot(uint32_t slot, int32_t instrumentId);
    void SwapSlotMappings(uint32_t slot);
    void Terminate();
    // The browser and keyboard that answer the slot selection (none: the
    // manager's own). Given peers outlive their use here.
    void SetSlotPeers(IMappingSlotPeers* peers);
    // True while a slot's mappings are being selected.
    bool IsSelectingSlot() const noexcept { return mSelectingSlot; }
    // What shows the selected slot on the controller keyboard.
    void SetPartDisplay(std::function<void(uint32_t slot)> display) { mPartDisplay = std::move(display); }
    bool ResetSlot(uint32_t slot, bool keepMacroValues);

    // ---- scans ----
    bool InitMacroParams(SlotMappings& s, uint32_t slot, int32_t instrumentId, uint64_t expected);
    void InitMappableParameters(SlotMappings& s, uint32_t slot, int32_t instrumentId,
                                const std::vector<MappedParamDesc>& names);
    std::pair<int32_t, int32_t> GetFamilyKind(const std::string& familyName, uint32_t slot) const;

    // ---- mapping description ----
    bool LoadConfig();
    bool LoadMappedParams(const XmlNode* element, const std::string& prefix, int32_t index);
    bool LoadSlotPages(const XmlNode* element, MappedParamDesc& entry);
    // The formula evaluated with the named values, narrowed to float; the
    // default for an empty formula, -1 (logged) for an invalid one.
    static float EvaluateFormula(const std::string& formula, float defaultValue,
                                 const ArithmeticExpression::HashValues& namedValues);

    // ---- accessors ----
    const MappingFamily* FindMacroFamily(const SlotMappings& s, std::size_t n) const;
    MappingFamily* FindMacroFamily(SlotMappings& s, std::size_t n);
    bool IsMacroMapped(std::size_t n) const;
    bool HasMacroMappedToInternalParam() const;
    void RecordParamSelector(const std::string& name, ParamSelector* widget);
    void UnrecordParamSelector(const std::string& name, ParamSelector* widget);
    const MappedParamDesc* FindMappedParamDesc(const std::string& familyName) const;

    // ---- targets and pages ----
    uint32_t GetCurrentMappingPage(int32_t type) const;
    bool FindMapping(int32_t source, std::size_t n, int32_t& mappingParamId, DrivingMapping& entry,
                     std::pair<MappingFamily*, std::size_t>& position);
    bool FindMapping(int32_t source, std::size_t n, int32_t& mappingParamId, DrivingMapping& entry);
    void GetDrivingMappings(int32_t target, DrivingMappingList& list) const;
    // The parameter name and envelope a destination drives for the present
    // values (read through `params`) of the parameters its conditions test in
    // instrument `instrumentId` of `slot`, their item lists taken from `proxy`.
    std::pair<std::string, MappingEnvelope> ResolveDefaultParam(const DefaultParam& dest, int32_t instrumentId,
                                                                int32_t slot, IParamManager& params,
                                                                const InstrumentParamDescProxy& proxy) const;
    static bool PresetHasMacroAssignments(const JuceKorvaneLib::PresetData& data, int32_t slot);
    static bool PresetHasHardwareAssignments(const JuceKorvaneLib::PresetData& data, uint32_t slot);
    // The preset holds the mapping entries of the slot's macros, assigned or
    // cleared (every preset and state saved from an instance does; a factory
    // file does not).
    static bool PresetHoldsMacroMappings(const JuceKorvaneLib::PresetData& data, uint32_t slot);

    // ---- propagation ----
    int32_t GetAssignedTarget(int32_t mappingParamId, int32_t slot) const;
    bool FindMappingOfParam(int32_t paramId, int32_t& target) const;
    // The hardware control or macro a parameter id is: its display name
    // (with the part prefix when asked; empty when it drives nothing) and
    // its first target, -1 when it has none; none for any other parameter.
    struct MappingOfParam
    {
        std::string name;
        int32_t target = -1;
    };
    std::optional<MappingOfParam> FindMappingOfParam(int32_t paramId, bool withPrefix) const;
    bool FindMappingTarget(int32_t paramId, int32_t& target, std::size_t n) const;
    bool FindMappingTargetByName(const std::string& name, int32_t& target, std::size_t n, uint8_t slot) const;
    bool ResolveMappingTarget(int32_t sourceId, const MappableParamInfo& info, int32_t& target, std::size_t n) const;
    std::vector<int32_t> GetMappablesTargeting(int32_t paramId) const;
    bool GetTotalValueParamOfSource(int32_t sourceId, int32_t& totalParamId) const;
    bool MatchesMappingParamName(const MappableParamInfo& info, const std::string& name, uint32_t slot) const;
    void ListenToParam(int32_t paramId);
    float GetOrAddBaseValue(int32_t paramId, float value);
    void SetBaseValue(int32_t paramId, float value);
    bool IsParamListened(int32_t paramId) const;

    void PropagateBaseValue(int32_t source, int32_t target, float base);
    void SetTotalValue(int32_t source, int32_t target, float total);
    void OnMacroValueChanged(int32_t macro, float value);
    void OnMirrorValueChanged(int32_t source, int32_t mirror, float value);
    void OnMappingRangeChanged(int32_t source, int32_t paramId);
    void ApplyLinkedValueRules(int32_t target);
    // Tells the preset manager that a parameter the mappings moved changed
    // the current preset (its slot and single id).
    void TellPresetManagerChanged(int32_t id);
    // The controller's change handling for a parameter with mapping flags.
    void OnControllerParamChanged(int32_t source, uint32_t id, const ParamValue& value, const ParamDescriptor& d);

    // ---- engine start values ----
    // The effective values of every target of `sourceId` (and of the targets
    // of mappable targets, recursively) when the source holds `value`, over
    // caches that fill as they are asked; driving sources read `valueArrays`
    // when given, the parameters otherwise. Throws std::length_error for a
    // source with more than 108 targets.
    void CollectEngineValues(int32_t sourceId, const ParamValue& value, const EngineValueArrays* valueArrays,
                             EngineValueList& results, EngineValueList& baseCopy, EngineDrivingCache& drivingCache,
                             EngineTargetCache& targetCache);
    void CollectEngineValueOfTarget(int32_t sourceId, const ParamValue& value, const EngineValueArrays* valueArrays,
                                    int32_t targetId, EngineValueList& results, EngineValueList& baseCopy,
                                    EngineDrivingCache& drivingCache, EngineTargetCache& targetCache);
    float GetEngineBaseValue(int32_t sourceId, const ParamValue& value, int32_t targetId,
                             const DrivingMappingList& list, EngineValueList& baseCopy) const;
    // The targets of a source, over slots 0, 1 and 2 and its mapping numbers.
    // Throws std::length_error past 108.
    void CollectEngineTargets(int32_t sourceId, EngineTargetList& targets) const;

    // ---- mappings on the audio thread ----
    // Message thread: publishes the mappings for the audio thread when they
    // changed since the last publication (targets, the parameters that shape
    // a mapping, the slots, the base values). The owner calls it regularly.
    void PublishEngineMappings();
    // Audio thread (the one thread that runs the main slot): the newest
    // published mappings, taken at the start of a block; they stay valid
    // until the next call. Never locks, never allocates.
    const EngineMappings& AcquireEngineMappings() const;
    // Any thread: the next PublishEngineMappings publishes even when nothing
    // it compares changed (the audio thread saw mMappingsChanged).
    void RequestEngineMappings() const { mEngineMappingsRequested.store(true, std::memory_order_release); }
    // Audio thread: appends the base values of `mappings` to `out`, as many
    // as its reserved room takes (it never grows).
    static void CopyBaseValues(const EngineMappings& mappings, EngineValueList& out);
    // Audio thread: the engine computation of CollectEngineValues over the
    // published caches `mappings` and the present values `slotValues`.
    // Neither list grows past its reserved room: false when one was full.
    static bool CollectEngineValues(int32_t sourceId, const ParamValue& value, const EngineValueReader& slotValues,
                                    EngineValueList& results, EngineValueList& baseCopy,
                                    const EngineMappings& mappings);
    // Audio thread: the parameter that the mappable parameter `id` drives
    // first; false when it drives none.
    static bool GetMappedParam(const EngineMappings& mappings, int32_t id, int32_t& mapped);
    // Audio thread: what the mappings that drive `entry` add to its base value.
    static float GetMappingOffset(const EngineMappings& mappings, const EngineMappings::Target& entry,
                                  const EngineValueReader& slotValues);

    // ---- slot loading ----
    // Selects and reloads the slots; index 0 is the preset as a whole.
    void SelectSlot(uint32_t index, const std::function<void()>& onSlotLoaded);
    // Makes the live mappings of the current slot agree with its mapping
    // parameters and, when asked, applies the default destinations of the
    // mapping description, then re-propagates the loaded targets.
    void LoadCurrentSlot(int32_t source, bool loadMappings, bool loadMacros, bool loadPairedControls, uint32_t slot,
                         std::optional<uint32_t> familyRestriction);

    // Which mappings a slot load applies defaults to, from the current preset.
    void GetSlotLoadOptions(const JuceKorvaneLib::PresetData& preset, uint32_t index, uint32_t slot,
                            bool& loadMappings, bool& loadMacros, bool& changed, bool& loadPairedControls) const;
    // Offers a hardware part-button selection to the preset browser.
    void SelectSlotFromHardwareEvent(uint32_t selectedSlot, uint32_t partIndex);

    // ---- reserved control parameters ----
    void SetMapAssignMode(bool on);
    // The part that the preset manager edits (0 the main preset); back on
    // the main preset while a part is selected, map-assign mode goes off.
    void SetPresetManagerMode(int32_t part);
    // Whether the user changed a macro since the mappings were last loaded;
    // presets keep the parameters that only such a change makes worth saving.
    bool HasUnsavedMacroChange() const { return mHasUnsavedMacroChange; }
    void SetSplitPointMode(bool on);
    void SetMapAssignTarget(int32_t id);
    // The parameter chosen as map-assign target, -1 for none.
    int32_t GetMapAssignTarget() const { return mMapAssignTargetParamId; }
    void NotifyMacroAssignedParamIdChanged(int32_t id, bool flag);
    // The reactions of ParamChangedNotification to each reserved control.
    void OnMapAssignModeChanged(float value);
    void OnMacroEdited(int32_t source);
    void OnMidiAssignChanged(float value);
    void OnMapControllerTabChanged(float value, int32_t source);
    void OnPartButtonChanged(uint32_t button, float value);

    // ---- mapping changes ----
    void SetMappingTarget(int32_t mappingParamId, int32_t slot, int32_t targetId, MappingFamily& family,
                          std::optional<uint32_t> index);
    // Repairs the mappings of macro `macroIndex` of `slot` whose range leaves 0..1.
    bool FixMacroRanges(uint32_t slot, uint32_t macroIndex);
    // Repairs macros 0 to 3 of the slots of the current preset: the parts of
    // a multi preset first, then the main slot. True when any was repaired.
    bool FixMacroRangesOfPreset(bool multi);
    // Appends the base values of the mapped targets. Called off the message
    // thread it reads the snapshot published by the last change on the
    // message thread, so it never races with the writers. Off the message
    // thread only one thread may call it: the front buffer is that reader's own.
    void CopyBaseValues(std::vector<std::pair<int32_t, float>>& out) const;

    // ---- assignment ----
    void SetMapping(int32_t source, int32_t target, int32_t index);
    void ResetMappingParams(const DrivingMapping& entry);
    void AssignToSelectedMacro(int32_t paramId);
    bool AssignTargetByName(const std::string& sourceName, const std::string& targetName, int32_t index,
                            int32_t depth);
    int32_t StartMapAssign(const std::string& sourceName);
    int32_t UpdateMapAssignTarget(int32_t source);
    bool IsMappedToMacro(int32_t source) const;
    bool IsMappedToPlainParam(int32_t source) const;
    bool GetMacroIndexOfParamName(const std::string& name, uint32_t& macroNumber) const;
    bool GetMacroIndexOfParam(int32_t paramId, uint32_t& macroNumber) const;
    uint32_t GetSelectedMacroIndex() const;
    void SelectMacro(uint32_t macroIndex);
    // The macro panel, when one is registered, shows the mappings as they are now.
    void RefreshMacroPanel();
    // An assignment made in map-assign mode ends it: the panel's menu
    // closes, the mode and its target are cleared and the panel refreshed.
    void EndMapAssignAfterAssignment();
    // The id of a parameter name in the main slot's instrument of the current
    // preset (no slot offset).
    std::optional<int32_t> MainSlotParamId(const std::string& name) const;

    // ---- macro generation and refitting ----
    bool GenerateMacros(int32_t part, std::optional<std::size_t> macroIndex);
    int32_t FindHardwareControlTarget(std::size_t macroIndex) const;
    void RefitMacro(int32_t macroIndex, uint32_t mappingIndex);
    bool EnsureEnvelopePassesThrough(const MappingEnvelopeParams& envelope, float x, float y);
    static std::string DefaultMacroName(std::size_t macroIndex);

    // ---- display names ----
    std::string GetMappedDisplayName(int32_t id, bool withPrefix) const;
    void ComputeMappedDisplayName(int32_t id, std::string& name, std::string& prefix) const;
    void RefreshMappedNames(int32_t id);
    void OnMacroNameChanged(int32_t paramId);
    void UpdateSelectorNames(int32_t id, int32_t parentId, int32_t slotFilter);
    // Emits the selector's "SetAssociatedMacroDefined": whether any mapping
    // of the macro described by `macro` holds a target.
    void UpdateSelectorMappedState(ParamSelector& selector, const ParamDescriptor& macro);
    const ParamDisplay* FindDisplayRule(const std::vector<ParamDisplay>& rules, const std::string& name,
                                        int32_t instrumentId, uint32_t slot) const;
    std::vector<MappingSummaryEntry> CollectMappingSummary() const;
    void UpdateHardwareMappingIndicators();
    // The editor is being built (raised) or was built (lowered): once built,
    // the mapped parameters and the current slot's macros are named again,
    // so that the widgets the build made show their mapped names.
    void SetGuiBuilding(bool building);
    bool IsGuiBuilding() const { return mGuiBuilding; }
    std::vector<DefaultTargetItem> GetDefaultTargetList(const std::string& sourceName, bool withPrefix);

    // IParamListener
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override;

    // ---- state ----
    IMappingController* mController;
    JuceKorvaneLib::IPresetManager* mPresetManager = nullptr;
    IMidiAssignmentManager* mMidiAssignmentManager;
    const InstrumentParamDescProxy* mParamDescProxy;
    std::vector<std::string> mMidiControllerNames;
    std::vector<MappedParamDesc> mMappedParamNames;
    MacroContentPanel* mMacroContentPanel = nullptr;
    bool mMapAssignMode = false;
    int32_t mMapAssignTargetParamId = -1;
    uint32_t mSelectedSlot = 0;
    int32_t mPresetManagerMode = 0;
    uint32_t mCurrentSlot = 0;
    bool mProcessingHwSlotEvent = false;
    bool mSelectingFromControllerChange = false;
    bool mSuspended = false;
    // Set by the controller while it reselects the slot after a host state:
    // the slot loads take the restored mapping parameters as they stand (no
    // default destinations) and write no parameter value, so that the state
    // stays as it was saved.
    bool mKeepRestoredValues = false;
    // Set by the controller from the set-up of the mappings in its
    // initialize to the end of its start-up selection: the selections of
    // that time (the start-up one, and those that the changes initialize
    // makes bring about, such as the MIDI controller's name) give the macros
    // their default destinations but leave them where they are, so that a
    // fresh instance starts with its macros at rest: no refit moves them.
    bool mKeepMacroPositions = false;
    bool mSelectingSlot = false;
    bool mReady = false;
    bool mSlotSelectionLocked = false;
    bool mSelectSlotInProgress = false;
    bool mGuiBuilding = false;
    std::vector<std::pair<int32_t, float>> mBaseValues;
    std::array<SlotMappings, 3> mSlotMappings;
    std::array<SlotMappings, 3> mNextSlotMappings;
    ParamMappingInstrumentData::ProductDefaultMacros mInstrumentMappedParams;
    ParamMappingInstrumentData::ProductData mInstrumentMappingData;
    bool mHasUnsavedMacroChange = false;
    std::atomic<bool> mMappingsChanged{false};
    // Slot selections handled so far (also those refused), read by a caller
    // that waits for one it posted to the message thread.
    std::atomic<uint32_t> mSlotSelections{0};
    IMappingSlotPeers* mSlotPeers;
    // The preset manager's browser controller takes the slot calls.
    class BrowserPeers final : public IMappingSlotPeers
    {
    public:
        explicit BrowserPeers(ParamMappingMgr& owner) : mOwner(owner) {}
        bool HandleHardwarePartSelection(uint32_t selectedSlot, uint32_t partIndex) override;
        void SelectBrowserSlot(uint32_t slot) override;
        void SetBrowserSelectedSlot(uint32_t slot) override;
        void UpdatePartDisplay() override;

    private:
        ParamMappingMgr& mOwner;
    };
    BrowserPeers mBrowserPeers{*this};
    std::function<void(uint32_t)> mPartDisplay;
    bool mBothPartButtonsHeld = false;
    // Set by the controller's part controls for the time of their own change
    // of a part setting: a parameter change notification meanwhile makes no
    // mapping update and clears the mark, unless a part button is held.
    bool mPartEditMark = false;
    bool mKeyPressedWhileHeld = false;
    std::vector<int32_t> mHeldKeys;

private:
    // The reserved controls that ParamChangedNotification tells apart, found
    // by Initialize.
    struct ReservedControls
    {
        std::optional<int32_t> mMidiControllerName, mMapAssignModeOn, mMacroEdited, mMidiAssign, mMapControllerTab,
            mTabSelect1;
    } mControls;
    // The reserved control parameter of slot 0 at a position, if any.
    std::optional<int32_t> Reserved(uint32_t position) const;
    std::optional<int32_t> ReservedInternal(uint32_t position, uint32_t slot = 0) const;
    // The number of macros: the steps of "Macro Edited" (0 without it).
    std::size_t MacroCount() const;
    // The destination slot of a mappable source (-2: any).
    int32_t DestinationSlot(const MappableParamInfo& info) const;
    // Takes a target from every other macro mapping that drives it; calls
    // `cleared` with the source of each mapping cleared.
    void ClearOtherMacroMappings(int32_t target, int32_t source, std::size_t macroIndex, std::size_t index,
                                 const std::function<void(int32_t)>& cleared);
    void RecordMappingUndo(int32_t source, int32_t oldTarget, int32_t newTarget, int32_t index);
    std::string TargetDisplayText(int32_t target) const;
    // Writes a macro name; a name parameter of fixed size gets it padded with zeros.
    void WriteMacroName(int32_t nameParam, std::string name);
    // The current preset of the preset manager; an empty preset without one.
    const JuceKorvaneLib::PresetData& CurrentPreset() const;
    // Throws the runtime error of a preset manager without browser controller.
    void RequireBrowserController() const;
    float EnvelopePoint(const MappingEnvelopeParams& e, bool x, uint32_t k) const;
    uint32_t ActiveSegments(const MappingEnvelopeParams& e) const;
    // Segment k of an envelope: x0, y0, x1, y1.
    std::array<float, 4> EnvelopeSegment(const MappingEnvelopeParams& e, uint32_t k) const;
    // Publishes the base values for readers off the message thread.
    void PublishBaseValues();
    static constexpr uint32_t kBaseValueFresh = 4;
    static constexpr uint32_t kBaseValueIndexMask = 3;
    std::array<std::vector<std::pair<int32_t, float>>, 3> mBaseValueBuffers;
    uint32_t mBaseValueBack = 0;                // message thread only
    mutable uint32_t mBaseValueFront = 1;       // the one reader only
    mutable std::atomic<uint32_t> mBaseValueMiddle{2}; // index, plus kBaseValueFresh
    bool mBaseValuesDirty = true;

    // The mappings published for the audio thread: a triple buffer, as the
    // base values above.
    void BuildEngineMappings(EngineMappings& out) const;
    // The caches of CollectEngineValues, filled from the live mappings as
    // the computation asks them, and its reads of present values.
    class FillingEngineCaches;
    class EngineParamValues;
    uint64_t EngineMappingsDigest() const;
    std::array<EngineMappings, 3> mEngineMappingBuffers;
    uint32_t mEngineMappingBack = 0;                // message thread only
    mutable uint32_t mEngineMappingFront = 1;       // the audio thread only
    mutable std::atomic<uint32_t> mEngineMappingMiddle{2}; // index, plus kBaseValueFresh
    std::optional<uint64_t> mPublishedMappingsDigest;
    mutable std::atomic<bool> mEngineMappingsRequested{false};

    // The registrations of Initialize: the reserved control parameters.
    std::vector<int32_t> ReservedControlIds() const;
    std::vector<ParamSelector*>* FindSelectorList(const std::string& name);
    void Register(int32_t id);
    void Unregister(int32_t id);
    void RemoveBaseValue(int32_t id);
    const ParamDescriptor& Descriptor(int32_t id) const;
    bool SlotOf(int32_t id, uint32_t& slot) const;
    float FloatValue(int32_t id) const;
    // The value of a parameter that shapes a mapping; a value that is not
    // finite is replaced by the parameter's default (and logged).
    float MappingValue(int32_t id) const;
    void Write(int32_t source, int32_t id, float value);
    // Writes only a value that differs from the parameter's present one.
    void WriteIfChanged(int32_t source, int32_t id, float value);
    float ComputeContribution(const DrivingMapping& m, float signedAmount, bool isSwitch) const;
    // The sum of the contributions; the signed amount of every mapping
    // (0 without source or amount) is kept in `signedAmounts`.
    float SumContributions(const DrivingMappingList& list, int32_t target, float* signedAmounts) const;
    bool IsSwitch(int32_t target) const;
    void WriteDerivedValues(const DrivingMappingList& list, const float* signedAmounts, int32_t target, float base,
                            float total);
    void WriteMirrorValues(const DrivingMappingList& list, int32_t target, float base, float total);
    const MappedParamDesc* DescOf(const MappableParamInfo& info) const;
    const MappableParamInfo* FindMappable(int32_t id, uint32_t& slot) const;
    void ScanDescriptors(int32_t instrumentId, uint32_t slot,
                         const std::function<void(int32_t, const ParamDescriptor&)>& visit) const;

    // The default destination of mapping i of a macro family; returns the
    // mapping's target afterwards (the default one, or `resolved` kept).
    int32_t ApplyDefaultMacroMapping(MappingFamily& family, const MappedParamDesc& desc, std::size_t i, int32_t slot,
                                     int32_t resolved, std::vector<LoadedMapping>& loaded);
    // The default destination of mapping i of the hardware family.
    int32_t ApplyDefaultHardwareMapping(MappingFamily& family, const DefaultParamList& page, std::size_t i,
                                        int32_t slot, int32_t instrumentId, int32_t resolved);
    // Re-propagates one loaded target after a slot load.
    void RepropagateLoadedTarget(int32_t source, const LoadedMapping& e, const DrivingMapping& d, int32_t mappingParam);
    // The id of a parameter name in an instrument, qualified with the slot.
    std::optional<int32_t> SlotParamId(int32_t instrumentId, const std::string& name, int32_t slot) const;
    // The product whose default macros apply to the current slot.
    int32_t CurrentSlotProduct() const;

    InstrumentParamDescProxy mOwnProxy{3};
    // Set by Initialize, cleared by Terminate (also without a preset manager).
    bool mInitialized = false;
    // Nesting of propagations through mappable targets; a cycle of mappings
    // (a source that drives itself through other sources) stops at the limit.
    // The reserved control parameters followed since Initialize.
    std::vector<int32_t> mReservedControlIds;
    int32_t mPropagationDepth = 0;
    static constexpr int32_t kMaxPropagationDepth = 16;
    bool EnterPropagation();
};

} // namespace Korvane::WrapperLib
