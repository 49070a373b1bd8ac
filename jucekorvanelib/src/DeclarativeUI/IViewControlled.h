#pragma once
// Binding of a widget to parameters of the instrument. A widget that shows or
// edits parameters derives from IViewControlled: it holds one
// IParameterController per bound parameter id, made by an
// IParameterControllerGenerator (the editor's UI builder), edits go out
// through the controllers' SetValueFromGui and changes from elsewhere come
// back as UpdateViewFromModel on the message thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/TooltipContent.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::MappingTools {
class MappingHolder;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class IViewControlled;
struct MidiAssignable;

// The overlay kinds a parameter controller lets its widget show.
struct MidiOverlayKinds
{
    bool midiLearn = true;
    bool macro = false;
    bool mapAssign = false;
    bool transfer = false;
};


// A byte block value.
struct DataView
{
    const uint8_t* data = nullptr;
    int32_t size = 0;
};

// The per-parameter access of a bound widget.
class IParameterController
{
public:
    virtual ~IParameterController() = default;
    virtual float GetValue() const = 0;
    virtual bool IsDiscrete() const = 0;
    virtual int GetNbValues() const = 0;
    virtual float GetDefaultValue() const = 0;
    virtual int GetProcessorParamId() const { return -1; }
    virtual const std::string& GetName() const = 0;
    virtual const std::string& GetTitle() const { return GetName(); }
    virtual std::string GetValueText() const = 0;
    virtual const std::string& GetDisplayName() const { return GetName(); }
    virtual const std::vector<std::string>& GetItemList() const = 0;
    // The index of the current value among the discrete values: with n
    // values, clamp(int(n x value), 0, n - 1); 0 without values.
    int GetValueIndex() const;
    // The index that `value` takes among `nbValues` discrete values, by the
    // same rule.
    static int ValueIndexOf(float value, int nbValues);
    // The step index of a stepped parameter (discrete, at least two values);
    // else the value through the parameter's mapping, the normalized value
    // itself without one.
    float GetPlainValue() const;
    virtual bool IsData() const { return false; }
    // A data parameter that carries an engine feedback stream (see
    // FeedbackStreams.h).
    virtual bool IsStreamParam() const { return false; }
    virtual int32_t GetDataSize() const { return 0; }
    virtual bool IsMidiAssignable() const { return true; }
    virtual void SetValueFromGui(float value, bool notify) = 0;
    virtual void SetDataFromGui(DataView data, bool notify) { (void)data; (void)notify; }
    virtual void SelectForAssignment(bool unselect, bool flag) { (void)unselect; (void)flag; }
    // The widget's MIDI-learn state of this parameter: the controller writes
    // the overlay announcements it hears into it (null: detached).
    virtual void AttachMidiAssignable(MidiAssignable* assignable) { (void)assignable; }
    // The overlay kinds the widget shows for this parameter.
    virtual MidiOverlayKinds GetMidiOverlayKinds() const { return {IsMidiAssignable(), false, false, false}; }
    virtual int32_t GetParamId() const = 0;
    // Host edit gestures around a continuous edit (a drag).
    virtual void BeginGesture() {}
    virtual void EndGesture() {}
    // A press on the widget: true when the parameter layer takes it (a
    // MIDI-learn state) and the widget must ignore it.
    virtual bool NotifyMouseDown(bool rightButton, bool flag) { (void)rightButton; (void)flag; return false; }
    // Whether a press the parameter layer took stays from the widget; when
    // false, the widget goes on with its own handling as well.
    virtual bool IsPressExclusive() const { return true; }
    // The parameter may be reset to its default.
    virtual bool IsResetable() const { return false; }
    // Whether lists of parameters to choose from offer this one, and the
    // text put before its name there.
    virtual bool IsListed() const { return true; }
    virtual std::string GetNamePrefix() const { return {}; }
    // The display mapping of the parameter (range, curve, precisions); null:
    // linear 0..1 with automatic precision.
    virtual const MappingTools::MappingHolder* GetMapping() const { return nullptr; }
    // The display text of a given normalized value.
    virtual std::string GetTextForValue(float normalized) const { (void)normalized; return GetValueText(); }
    virtual std::string GetUnit() const { return {}; }
    // The data block of a data parameter (the block last delivered); empty
    // for value parameters.
    virtual DataView GetData() const { return {}; }
    // The value of a data parameter as text: its bytes up to the first zero.
    std::string GetDataAsString() const
    {
        const DataView data = GetData();
        if (data.data == nullptr || data.size <= 0)
            return {};
        const char* begin = reinterpret_cast<const char*>(data.data);
        const char* end = begin + data.size;
        const char* zero = begin;
        while (zero != end && *zero != '\0')
            ++zero;
        return std::string(begin, zero);
    }
    // The owning controller is applying a preset or a state, or replaying an
    // undo or redo step: values arrive one after the other and must not be
    // combined into new writes.
    virtual bool IsStateChanging() const { return false; }
    // The values arrive as one batch: a state change as above, or one drain
    // of the host's automation. A widget bound to many parameters may follow
    // them once, on the next turn of the message loop, instead of once per
    // value; unlike a state change, each value of a drain is still an edit.
    virtual bool IsChangeBatch() const { return IsStateChanging(); }
    // The owning controller reports itself blocked (building an editor,
    // loading a preset or applying a state): widgets make no writes of their
    // own that such a state would undo or mix into it.
    virtual bool IsBlocked() const { return false; }
    // The owning controller reports itself busy: an editor being built, its
    // slots being set up or a preset's data being applied (an undo or redo
    // step is not). False by default.
    virtual bool IsBusy() const { return false; }
    // Whether presets store the parameter, and whether its bytes are the
    // path of an audio sample.
    virtual bool IsSavedInPreset() const { return true; }
    virtual bool IsSamplePath() const { return false; }
    // The bytes are an audio sample object (not a path).
    virtual bool IsAudioSampleObject() const { return false; }
    // Files of parameter sets leave the parameter out while it is at its
    // default.
    virtual bool SkipsDefaultOnSave() const { return false; }
    // Whether the A/B comparison of the editor keeps the parameter: it takes
    // part unless excluded.
    virtual bool TakesPartInComparison() const { return true; }
    virtual bool IsExcludedFromComparison() const { return false; }
    // What the parameter's description further says of it.
    virtual bool HasName() const { return !GetName().empty(); }
    // Whether the id names a described parameter: an id without a
    // description reads as a parameter without a name.
    virtual bool IsValid() const { return HasName(); }
    virtual const std::string& GetMidiPrefixName() const
    {
        static const std::string none;
        return none;
    }
    virtual std::string GetDescription() const { return {}; }
    // The text of a data value (by default its bytes up to the first zero),
    // and its first four bytes (a colour for the colour parameters; 0 when
    // shorter).
    virtual std::string GetDataText() const { return GetDataAsString(); }
    virtual uint32_t GetFirstFourBytes() const { return 0; }
    // False for a meter's value (an unsaved, unmodifying display value).
    virtual bool IsNotMeterValue() const { return true; }
    // The parameter is saved and loaded only where it changed.
    virtual bool IsOptimizedSaveAndLoad() const { return false; }
    virtual bool IsBypass() const { return false; }
    // The assignments the parameter takes part in: macros and controls, the
    // single automation of a mapping, the part transfer, and whether it is
    // the parameter selected for MIDI learn.
    virtual bool IsMappable() const { return false; }
    virtual bool IsAutomatableSingle() const { return false; }
    virtual bool HasTransferFlag() const { return false; }
    virtual bool IsSelectedForAssignment() const { return false; }
    // Tells the owning controller which parameter is picked for a MIDI
    // assignment (with the unassign and switch-learn flags), as it stands:
    // no test of the assignment modes.
    virtual void NotifyAssignmentSelection(int32_t paramId, bool unassign, bool switchLearn)
    {
        (void)paramId;
        (void)unassign;
        (void)switchLearn;
    }
    // The owning controller is building an editor.
    virtual bool IsGuiBuilding() const { return false; }
    // The owning controller's answer for its preset manager's flag.
    virtual bool IsPresetManagerFlagSet() const { return false; }
};

// Makes the controllers of the bound widgets.
class IParameterControllerGenerator
{
public:
    virtual ~IParameterControllerGenerator() = default;
    // A new controller, owned by the caller, that reports changes of that
    // parameter to `view` (null view: never calls back).
    virtual IParameterController* CreateParameterController(int paramId, SmartComponent* component,
                                                            IViewControlled* view) = 0;
    // Moves an existing controller to another id; -1 detaches it.
    virtual void RebindParameterController(IParameterController* controller, int newParamId) = 0;
};

// The MIDI-learn and macro-mapping overlay state of one bound parameter,
// written by its parameter controller: the overlay kinds the parameter takes
// part in, the displays that are switched on, its states, the two numbers of
// its MIDI assignment and the component to repaint. The widget's
// MidiAssignable is this state; the controller writes into it.
struct MidiAssignableOverlay
{
    // The overlay kinds the parameter takes part in (MIDI learn, macro
    // selection, macro mapping, parameter transfer).
    bool midiLearnOverlay = true;
    bool macroOverlay = false;
    bool mapAssignOverlay = false;
    bool transferOverlay = false;
    // Picked for an assignment (MIDI learn or the mapping source's target):
    // the widget is framed.
    bool selectedForAssignment = false;
    // The displays switched on: MIDI learn, macro selection, macro mapping,
    // parameter transfer.
    bool midiLearnMode = false;
    bool mapAssignModeNotBlocked = false;
    bool mapAssignMode = false;
    bool transferMode = false;
    bool isCurrentMapTarget = false;
    // A macro drives the parameter.
    bool hasMacroAssignment = false;
    bool isCurrentTransferTarget = false;
    // The MIDI controller number and channel the parameter is assigned to;
    // -1 when none.
    int32_t assignment[2] = {-1, -1};
    SmartComponent* component = nullptr;
};

// The MIDI-learn handle of one bound parameter: its overlay state, the
// assignment manager and the colour and frame painted over the widget.
struct MidiAssignable : MidiAssignableOverlay
{
    static constexpr uint32_t kNoOverlayColour = 0x00FFFFFF;
    static constexpr uint32_t kAssignedColour = 0x80FF0000;   // red, alpha 128
    static constexpr uint32_t kUnassignedColour = 0x808A2BE2; // blue-violet, alpha 128

    IMidiAssignmentManager* manager = nullptr;
    bool assignable = false;
    // Framed without being picked (set by the widget).
    bool highlighted = false;
    // The widget paints while hidden (into an image of its own).
    bool paintsWhileHidden = false;

    virtual ~MidiAssignable() = default;

    // Binds the handle to the assignment manager and the widget it paints
    // over, then reads the controller's assignment. A null widget throws.
    void Init(IMidiAssignmentManager* assignmentManager, SmartComponent* owner, IParameterController* controller);

    int32_t ControllerNumber() const { return assignment[0]; }
    int32_t Channel() const { return assignment[1]; }

    // Re-reads the assignment of the controller's parameter from the
    // manager's current configuration (an exclusive assignment before shared
    // ones), its overlay kinds, and hands the controller this state.
    void UpdateAssignedController(IParameterController* controller);

    // While in a learn or assignment state, gestures do not edit the parameter.
    bool IsInLearnState() const
    {
        return (midiLearnOverlay && midiLearnMode) ||
               (mapAssignOverlay && (mapAssignMode || mapAssignModeNotBlocked)) ||
               (transferOverlay && transferMode);
    }
    // Transparent white unless a display is on for a visible widget; in the
    // macro displays red for a picked or macro-driven parameter, else
    // blue-violet; in MIDI learn red for an assigned parameter, blue-violet
    // for an unassigned one; in the transfer display red for the current
    // target, else blue-violet. Later kinds win.
    uint32_t GetMidiAssignmentColour() const;
    // With a manager, a visible widget and a display on: the black frame
    // inset by one pixel when picked or highlighted, and the graphics colour
    // set to the assignment colour for the caller's fill; true. Else false.
    bool PaintMidiAssignment(juce::Graphics& g) const;

private:
    bool IsOverlayShown() const;
};

class IViewControlled : public IRegisterSignalSlotListener
{
public:
    struct ParamEntry
    {
        bool notified = false;
        std::unique_ptr<IParameterController> controller;
        MidiAssignable midi;
        int32_t paramId = -1;
    };

    IViewControlled(IParameterControllerGenerator* generator, const std::vector<int>& ids, SmartComponent* owner);
    IViewControlled(IParameterControllerGenerator* generator, int id, SmartComponent* owner);
    ~IViewControlled() override;
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;

    bool RegisterSignalImpl(SmartComponent* component, const std::string& name) override;
    bool RegisterSlotImpl(SmartComponent* component, const std::string& name) override;

    // The widget refreshes itself from the parameter (message thread).
    virtual void UpdateViewFromModel(int paramId) = 0;
    virtual void OnParamValueChanged(int paramId, float value) { (void)paramId; (void)value; }
    // How controllers call the two above from toolkit callbacks: anything the
    // widget throws is logged on "gui" and goes no further.
    void NotifyViewFromModel(int paramId) noexcept;
    void NotifyParamValueChanged(int paramId, float value) noexcept;
    // What the instrument's parameter controllers ask of the widget beyond
    // its entries. Its main parameter: the one it stands for when picked for
    // an assignment or edited by the host; none unless the widget names one.
    virtual std::optional<int32_t> GetMainParamId() const { return std::nullopt; }
    // Whether the parameter of entry `index` follows the main parameter when
    // a MIDI controller moves that one; no entry does unless the widget says
    // so.
    virtual bool IsEntryLinked(std::size_t index) const { (void)index; return false; }
    // The widget's own text of the current value of a parameter; none when
    // it has no formatter of its own.
    virtual std::optional<std::string> GetOwnValueText(int paramId) const { (void)paramId; return std::nullopt; }
    virtual int GetParamProcessorId(int id) { return GetParameterController(id)->GetProcessorParamId(); }
    virtual std::string GetParamName(int id) { return GetParameterController(id)->GetName(); }
    virtual std::string GetParamTitle(int id) { return GetParameterController(id)->GetTitle(); }
    virtual std::string GetParamValueText(int id) { return GetParameterController(id)->GetValueText(); }
    virtual const std::string& GetParamDisplayName(int id) { return GetParameterController(id)->GetDisplayName(); }
    virtual const std::vector<std::string>& GetParamItemList(int id) { return GetParameterController(id)->GetItemList(); }
    virtual std::string GetParamValueString(int id);
    virtual float GetParamDefaultValue(int id) { return GetParameterController(id)->GetDefaultValue(); }
    virtual bool IsParamData(int id) { return GetParameterController(id)->IsData(); }
    virtual bool IsParamDiscrete(int id) { return GetParameterController(id)->IsDiscrete(); }
    virtual int GetParamNbValues(int id) { return GetParameterController(id)->GetNbValues(); }
    virtual std::vector<std::string> GetNotifiedParamNames();
    virtual std::vector<std::string> GetNotifiedParamValueTexts();
    virtual std::vector<float> GetNotifiedParamValues();
    virtual std::string GetTooltipParamName(int id);
    // The records a tooltip shows for the bound parameters: by default the
    // one record of GetControlledParamList (the main parameter), none when
    // the main entry is bound to nothing.
    virtual void GetParamDisplayInfos(std::vector<TooltipContent>& list);
    // The records with the parameters' descriptions as their texts: by
    // default the one record of the displayed parameter, its tooltip name
    // with the controller's display name as the text (none while the main
    // entry is unbound).
    virtual void GetParamDescriptionInfos(std::vector<TooltipContent>& list);
    virtual int GetTooltipParamId() { return -1; }
    // The tooltip record of the displayed parameter (the controller of
    // GetTooltipParamId): the list is emptied, then gets its id, tooltip name,
    // value text, the tooltip colour, a cleared flag, its value as "%f" and
    // its name.
    virtual void GetControlledParamList(std::vector<TooltipContent>& list);
    // Appends a record of the same parameter's id and tooltip name with its
    // display name as the text.
    virtual void GetControlledParamDisplayList(std::vector<TooltipContent>& list);
    virtual void SetParamId(std::size_t index, int id) { (void)index; (void)id; }
    // Entry `index` has just been bound to another parameter (-1: none), by
    // the "SetParamIdForIndex" slot or a block selector, before the view is
    // refreshed from it: a widget that keeps what the old parameter showed
    // drops it here. Empty.
    virtual void OnParamSwitched(std::size_t index, int id) { (void)index; (void)id; }
    virtual void SetParamDataOnAll(DataView data, bool notify);
    virtual void SetParamValueOnAll(float value, bool notify);
    virtual void SetParamData(int id, DataView data, bool notify);
    virtual void SetParamValue(int id, float value, bool notify);
    virtual void SetParamDataFromString(int id, const std::string& bytes, bool notify);
    virtual void SetParamDiscreteIndex(int id, int index, bool notify);
    virtual void ResetParamsToDefault(bool notify);

    void InitParameterControllers(const std::vector<int>& ids);
    IParameterController* GetParameterController(int id);
    IParameterController* GetParameterControllerAt(std::size_t index);
    // Rebinds one entry; the has-controller flag stays as it was (callers
    // that bind a view for use follow with UpdateHasController).
    void SetParamIdAt(std::size_t index, int id);
    // The has-controller flag := some entry has a controller.
    void UpdateHasController();
    void SetParameterIds(const std::vector<int>& ids);
    void SwitchParam(int index);
    void SetParamNotified(int index, int enable);
    void RefreshAllControllers();
    int GetParamIdFromIdx(int index) const;
    int GetParamIdFromIdx(std::size_t index) const;
    int GetParamIdxFromId(int id) const;
    void InitMidiAssignables(IMidiAssignmentManager* manager, SmartComponent* component);
    MidiAssignable& GetMidiAssignable(int id);
    int GetNbDiscreteValues(int id);
    int CheckNbDiscreteValues(int id, int expected);

    const std::vector<ParamEntry>& GetEntries() const { return mEntries; }
    int GetCurrentIndex() const { return mCurrentIndex; }
    bool HasController() const { return mHasController; }
    SmartComponent* GetOwner() const { return mOwner; }
    IParameterControllerGenerator* GetGenerator() const { return mGenerator; }

    std::unique_ptr<boost::signals2::signal<void(double)>> mValueSignal;
    std::unique_ptr<boost::signals2::signal<void(int, float)>> mValueWithIdSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mDiscreteSignal;
    std::unique_ptr<IParameterController> mMacroController;
    std::string mTooltipName;
    bool mTooltipShown = true;
    bool mTooltipPopup = false;
    bool mTooltipDescription = true;
    uint32_t mTooltipColour = 0xffffff;

private:
    std::string OwnerName() const;
    // The index of the first entry bound to `id`; -1 when none. Widgets such
    // as the modulation matrix hold hundreds of entries and look them up by
    // id for each one while they refresh: the lookup goes through an index
    // from id to entry, built on first use after the entries changed.
    int FindEntry(int id) const;
    // The entry that GetParameterController(id) reads; null when there is
    // none or it has no controller.
    const ParamEntry* FindControlledEntry(int id) const;
    // Whether the entry the tooltip records read (the current one of a
    // switched view, else that of GetTooltipParamId) has a controller.
    bool IsMainEntryBound();
    // Every change of the entries or of their ids goes through here.
    void EntriesChanged() { mIndexOfId.reset(); }
    int mCurrentIndex = -1;
    std::vector<ParamEntry> mEntries;
    mutable std::optional<std::unordered_map<int32_t, std::size_t>> mIndexOfId;
    bool mHasController = false;
    IParameterControllerGenerator* mGenerator = nullptr;
    SmartComponent* mOwner = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
