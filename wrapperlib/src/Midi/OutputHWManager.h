#pragma once
// The controller-keyboard integration: what the maker's keyboards show on
// their display and light on their buttons, and their preset browsing.
// Nothing is sent as MIDI here: display texts and LED states are written into
// the controller's internal parameters, which the output MIDI manager turns
// into messages. Without a host (the controller's side) every operation does
// nothing, and a test keyboard overrides what it records.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/IOutputHWManager.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "wrapperlib/Midi/ControllerDisplayTexts.h"
#include "wrapperlib/Midi/SysexTree.h"
#include "wrapperlib/Midi/TSE3Browser.h"
#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::JuceKorvaneLib {
struct PresetDataId;
}

namespace Korvane::WrapperLib {

class MidiControllerBrowser;

// An entry of the browser's filter browsing as the keyboard shows it: the
// item, the heading, a detail text and the mark of the item in use.
using BrowseEntry = JuceKorvaneLib::BrowseDisplay;

// A preset as the keyboard shows it: its texts, its instrument and the
// instruments of its two parts, its two-part mode and its like.
struct ShownPreset
{
    std::string name;
    std::string pack;
    std::string type;
    std::string subtype;
    // The preset's file, empty when it has none.
    std::string path;
    int32_t instrumentId = 0;
    int32_t part1Id = 0;
    int32_t part2Id = 0;
    bool multi = false;
    bool liked = false;
    // The variation index of the preset (-1 when not known).
    int32_t index = -1;
    // The identity of a preset: its name, its pack and its index.
    struct Identity
    {
        std::string name;
        std::string pack;
        int32_t index = -1;
        bool operator==(const Identity&) const = default;
    };
    // The identities of its parts, in order (none when not known).
    std::vector<Identity> parts;
    // Two-part mode with both parts present in a multi instrument.
    bool IsTwoPart() const { return multi && (instrumentId == 1 || instrumentId == 60) && part1Id != 0 && part2Id != 0; }
    Identity Id() const { return {name, pack, index}; }
    // The same preset: name, pack and index.
    bool SameAs(const ShownPreset& other) const { return Id() == other.Id(); }
    bool operator==(const ShownPreset&) const = default;
    // From a preset's identity (no parts known), or from a whole preset.
    static ShownPreset FromId(const JuceKorvaneLib::PresetDataId& id, const std::string& path = {});
    static ShownPreset FromPreset(const JuceKorvaneLib::PresetData& preset, const std::string& path = {});
    // The preset record of what is shown: the identity and the parts'
    // identities (FromPreset gives it back, its file aside).
    JuceKorvaneLib::PresetData ToPresetData() const;
};

// A browse step: a move when either part is not 0.
struct BrowseStep
{
    int32_t step = 0;
    float amount = 0.0f;
    bool IsMove() const { return step != 0 || amount != 0.0f; }
    bool operator==(const BrowseStep&) const = default;
};

class OutputHWManager : public JuceKorvaneLib::IOutputHWManager,
                        public juce::MultiTimer,
                        public JuceKorvaneLib::IUndoSystem::Listener,
                        public JuceKorvaneLib::IKeyboardModelTests
{
public:
    // What the keyboard integration asks of the controller.
    class Host
    {
    public:
        virtual ~Host() = default;
        // The current MIDI controller's name ("" for none).
        virtual std::string GetControllerName() const = 0;
        // The id of an internal parameter of slot 0 by name; none when absent.
        virtual std::optional<uint32_t> FindInternalParam(const std::string& name) const = 0;
        // Item names of a discrete parameter (0 for none).
        virtual int32_t GetItemCount(uint32_t id) const = 0;
        // The byte size of a data parameter.
        virtual uint64_t GetDataSize(uint32_t id) const = 0;
        // Writes an internal parameter as an internal change.
        virtual void WriteParam(uint32_t id, const ParamValue& value) = 0;
        virtual bool CanUndo(bool redo) const { return (void)redo, false; }
        // Moves the preset browser's selection by delta (-1, 0 or 1) and gives
        // the selected entry's name; false when there is none.
        virtual bool SelectEntryByDelta(int32_t delta, std::string& name) { return (void)delta, (void)name, false; }
        // Loads the preset browser's selected entry.
        virtual void LoadSelectedEntry() {}
        // The MIDI output manager has an output port; the browser has a
        // selected entry; the active playlist's position goes back to its
        // start.
        virtual bool HasOutputPort() const { return false; }
        virtual bool HasBrowserSelection() const { return false; }
        virtual void ResetPlaylistPosition() {}
        // The preset browser's encoder browses the list (not the filters),
        // and the entry it shows then.
        virtual bool IsEncoderBrowsing() const { return false; }
        virtual BrowseEntry GetEncoderBrowseEntry(bool flag) const { return (void)flag, BrowseEntry{}; }
        // The product table's name of an instrument ("" for none).
        virtual std::string GetInstrumentName(int32_t instrumentId) const { return (void)instrumentId, std::string(); }
        // The preset browser's liked filter on or off, and the liked flag
        // of the loaded preset.
        virtual void SetBrowserLikedFilter(bool on) { (void)on; }
        virtual void SetLoadedPresetLiked(bool liked) { (void)liked; }

        // ---- the browser's filter browsing ----
        virtual bool IsPlaylistActive() const { return false; }
        // The part selected in the preset browser (0 none, 1 or 2).
        virtual int32_t GetBrowserSelectedPart() const { return 0; }
        // Keyboard browsing of the browser's categories starts, or ends with
        // the browsing position reset.
        virtual void SetKeyboardBrowsing(bool on) { (void)on; }
        // The plug-in's preset browser, when it exists and is hidden, is
        // opened and its shown state refreshed.
        virtual void OpenPresetBrowser() {}
        // Steps the browse entry (0: the current one) and answers it.
        virtual BrowseEntry StepBrowseEntry(int32_t step) { return (void)step, BrowseEntry{}; }
        // Clears the browser's filters (`genres` for the genres category).
        virtual void ClearBrowserFilters(bool genres) { (void)genres; }
        // Opens a top-level category of the browse tree.
        virtual void SelectBrowseCategory(int32_t category) { (void)category; }
        // The heading the browse entries of the next category show.
        virtual void SetBrowseHeading(const std::string& heading) { (void)heading; }
        // The first entry of the browser's results becomes the current one.
        virtual void HighlightFirstBrowserEntry() {}
        // The preset browser hears that preset editing, or part editing,
        // starts (true) or ends (false) on the keyboard.
        virtual void OnBrowserEditPreset(bool editing) { (void)editing; }
        virtual void OnBrowserPartEdit(bool editing) { (void)editing; }
        // The current preset written to a file of its own: its path, empty
        // when it could not be written.
        virtual std::string SaveCurrentPresetToFile() { return {}; }
        // The preset browser loads a preset file as the whole preset.
        virtual void LoadBrowserPresetFromPath(const std::string& path) { (void)path; }
        // Goes one filter level up; false when the filters are at their top
        // ("Root").
        virtual bool FilterLevelUp() { return false; }
        // The encoder's turn and push while filters are browsed.
        virtual void BrowseFilter(int32_t delta, float value) { (void)delta, (void)value; }
        virtual void ValidateFilter(bool pressed) { (void)pressed; }
        // Loads no file into part 1 or 2 of the current preset, which
        // removes that part.
        virtual void RemovePart(int32_t part) { (void)part; }
        // The option bits of the current controller's definition.
        virtual int32_t GetControllerFlags() const { return 0; }

        // ---- what the screen tree shows of the browser ----
        // The loaded preset, and the preset selected in the browser.
        virtual ShownPreset GetLoadedPreset() const { return {}; }
        // A copy of the loaded preset record.
        virtual JuceKorvaneLib::PresetData GetLoadedPresetData() const { return GetLoadedPreset().ToPresetData(); }
        virtual ShownPreset GetBrowsedPreset() const { return {}; }
        // The name of part 1 or 2 of the loaded preset; empty when it holds
        // no such part.
        virtual std::string GetLoadedPartName(int32_t part) const { return (void)part, std::string(); }
        // The loaded preset is the current item of the active playlist: the
        // name of its song (the playlist's name when it has none) and the
        // item's name; false otherwise.
        virtual bool GetPlaylistTexts(std::string& title, std::string& entry) const
        {
            return (void)title, (void)entry, false;
        }
        // A preset browser controller exists.
        virtual bool HasPresetBrowser() const { return false; }
        // The entries of a filter list (0 types, 2 instruments, 3 genres,
        // 4 banks) and the subtypes of a type.
        virtual std::vector<std::string> GetFilterList(int32_t mode) const { return (void)mode, std::vector<std::string>(); }
        virtual std::vector<std::string> GetSubtypes(const std::string& type) const
        {
            return (void)type, std::vector<std::string>();
        }
        // The instrument bearing that name (0 for none).
        virtual int32_t GetInstrumentIdByName(const std::string& name) const { return (void)name, 0; }
        // The names of the playlists, in the playlist model's order.
        virtual std::vector<std::string> GetPlaylistNames() const { return {}; }
        // The open playlist gets a current item when it has none.
        virtual void EnsurePlaylistItem() {}
        // The browser's result list is updated.
        virtual void UpdatePresetList() {}

        // ---- parts, LEDs and the port ----
        // The normalised value and an item's text of a parameter found above.
        virtual float GetParamValue(uint32_t id) const { return (void)id, 0.0f; }
        virtual std::string GetItemText(uint32_t id, int32_t index) const { return (void)id, (void)index, std::string(); }
        // The preset manager's part selection (part / 3).
        virtual float GetPartSelection() const { return 0.0f; }
        virtual void SetPartSelection(float value) { (void)value; }
        // The loaded preset holds both parts; its part N holds an instrument.
        virtual bool IsTwoPartPreset() const { return false; }
        virtual bool LoadedPresetHasPart(int32_t part) const { return (void)part, false; }
        // What the save LED reads of the preset manager.
        virtual bool CanSaveLoadedPreset() const { return false; }
        virtual bool IsPresetModified() const { return false; }
        virtual bool CanWriteFactoryPresets() const { return false; }
        // Selects a part (0 none) in the preset browser.
        virtual void SelectBrowserPart(int32_t part) { (void)part; }
        // The parameter mapping selects a part from a keyboard event; false
        // without a mapping.
        virtual bool SelectMappingPartFromHardware(int32_t part) { return (void)part, false; }
        // The parameter mapping hears that slot 0 was selected on the keyboard.
        virtual void SlotSelectedFromHardware() {}
        // The parameter mapping's split-point mode on or off.
        virtual void SetSplitPointMode(bool on) { (void)on; }
        // The controller steps a part's MIDI channel, or the key-range item
        // of GetRangeItem, by items; false when it leaves that to the
        // keyboard integration.
        virtual bool StepPartMidiChannel(int32_t part, int32_t step) { return (void)part, (void)step, false; }
        virtual bool StepPartNoteRange(int32_t step) { return (void)step, false; }
        // The controller steps a part's octave and shows it; false when it
        // leaves that to the keyboard integration.
        virtual bool StepPartOctave(int32_t part, int32_t step) { return (void)part, (void)step, false; }
        // The output port is opened again when it is closed (not in the
        // maker's stand-alone host).
        virtual void ReopenOutputPort() {}
        // The like of the preset selected in the browser, and its toggle.
        virtual bool IsBrowsedPresetLiked() const { return false; }
        virtual void ToggleBrowsedPresetLike() {}

        // ---- the parameter display ----
        // The hardware control or macro mapping a parameter belongs to: its
        // name (with the part prefix when asked) and its target, -1 when it
        // has none; none when the parameter is not mapped.
        struct ParamMapping
        {
            std::string name;
            int32_t target = -1;
        };
        virtual std::optional<ParamMapping> FindParamMapping(int32_t paramId, bool withPartPrefix) const
        {
            return (void)paramId, (void)withPartPrefix, std::nullopt;
        }
        // A parameter's name and its value text at a normalised value;
        // false when the parameter is not to be shown.
        virtual bool DescribeParam(int32_t paramId, float value, std::string& name, std::string& text) const
        {
            return (void)paramId, (void)value, (void)name, (void)text, false;
        }
        // The current normalised value of any parameter.
        virtual float GetAnyParamValue(int32_t paramId) const { return (void)paramId, 0.0f; }
        // The tooltip number of a parameter shown by its instrument (-1 for
        // none), the id of a parameter of that name of the instrument in
        // the parameter's slot (none when the instrument has none), and the
        // text a data parameter holds (none without data).
        virtual int32_t GetTooltipNumber(int32_t paramId) const { return (void)paramId, -1; }
        virtual std::optional<uint32_t> FindSlotParam(int32_t paramId, const std::string& name) const
        {
            return (void)paramId, (void)name, std::nullopt;
        }
        virtual std::optional<std::string> ReadParamText(uint32_t id) const { return (void)id, std::nullopt; }
        // The editor's hardware status text ("" clears it).
        virtual void SetHardwareStatusText(const std::string& text) { (void)text; }
        // Screen-reader announcements: a preset manager exists, the
        // accessibility switch, and the announcement itself.
        virtual bool HasPresetManager() const { return false; }
        virtual bool IsAccessibilityOn() const { return false; }
        virtual void Announce(const std::string& text) { (void)text; }
    };

    // Timers of the display and the browsing (one-shot).
    enum TimerId : int32_t
    {
        kTimerRestore = 0,
        kTimerRefresh1 = 1,
        kTimerRefresh2 = 2,
        kTimerTooltip = 3,
        kTimerLiked = 5,
        kTimerScreen = 6,
        kTimerLEDs = 7,
        kTimerDelayedLoad = 8,
        kTimerParamLock = 9,
        kTimerCount = 10,
    };
    static constexpr int64_t kRestoreMs = 2000;
    static constexpr int64_t kTooltipMs = 300;
    static constexpr int64_t kDelayedLoadMs = 300;
    static constexpr int64_t kLEDsMs = 100;

    OutputHWManager() = default;
    explicit OutputHWManager(Host* host);
    ~OutputHWManager() override;
    OutputHWManager(const OutputHWManager&) = delete;
    OutputHWManager& operator=(const OutputHWManager&) = delete;

    virtual bool IsBound() const;
    virtual bool IsModel(const std::string& model) const;
    virtual bool IsPartEditing() const;
    virtual int32_t GetFocusedPart() const { return 0; }
    // Browser events; true when taken.
    virtual bool OfferBrowse(const BrowseStep& step);
    virtual bool OfferValidate(bool pressed);
    virtual void OnScreenButton(int32_t index, bool pressed);
    // The back button reaches the screen tree only.
    virtual void OnBackButton(bool pressed)
    {
        if (mSysexBrowser != nullptr)
            DeliverSysexEvent(SysexEvent::BackButton(pressed));
    }
    virtual void SetSaveLight(bool on) { UpdateSaveLED(on); }
    virtual void SetUndoLight(bool redo, bool on);
    // Selects a part (0 none) in the preset browser and the preset manager.
    void SelectPart(int32_t part, bool flag = false) override;
    virtual void ShowSplitScreen(int32_t part) { (void)part; }
    virtual void ShowTwoLineMessage(const std::string& first, const std::string& second);
    // The split-point prompt, shown only when the keyboard is ready.
    virtual void ShowSplitPointSetting(const std::string& first, const std::string& second);
    // The integration is enabled once the keyboard's screens were built for
    // the current controller (BuildSysexBrowser succeeded).
    void SetReady(bool ready) { mReady = ready; }
    bool IsReady() const { return mReady; }
    // The one path to the display: the payload, cut to the display
    // parameter's size; remembered, it is shown again after a parameter.
    virtual void DisplayText(const std::string& text, bool remember);
    virtual void OnSoftConnect();
    virtual void SendSoftConnect(bool on);
    // The keyboard's browsing display again: the encoder's entry while the
    // preset browser's encoder browses the list, else the loaded preset.
    void RefreshBrowsingDisplay(bool flag) override;
    // A preset browsed from the keyboard, offered before the browser loads
    // it; true when the keyboard takes it over.
    virtual bool TakeBrowsedPreset(const JuceKorvaneLib::PresetDataId& preset) { return (void)preset, false; }
    // Shows bank `bank` of the mapping pages; true when it was shown.
    virtual bool ShowMappingBank(int32_t bank) { return (void)bank, false; }
    // The state of the keyboard's screen browser; kBrowserStateOwnPage while
    // it shows a page of its own, which the mapping position leaves alone.
    static constexpr int32_t kBrowserStateOwnPage = 3;
    virtual int32_t GetKeyboardBrowserState() const { return -1; }
    // The position inside the shown bank (1 or 2), or the bank's first page.
    virtual void ShowMappingPosition(int32_t position) { (void)position; }
    virtual void ShowFirstMappingPosition() {}
    // The keyboard runs the maker's stand-alone browsing.
    virtual bool IsStandaloneMode() const { return false; }
    // The validated preset is the one the part already holds.
    virtual void ShowNoChange() {}
    // The browser display of a filter state (the selected filter names).
    virtual void DisplayFilterState(const std::vector<std::string>& names) { (void)names; }
    // Shows a preset: on the screen tree, else on the keyboard's own preset
    // screen. asLoaded: it is the loaded preset; returnToBrowsing: the
    // keyboard goes back to browsing presets.
    void ShowPreset(const ShownPreset& preset, bool returnToBrowsing, bool asLoaded);
    // The same for a preset record.
    void ShowPreset(const JuceKorvaneLib::PresetData& preset, bool returnToBrowsing, bool asLoaded) override;
    // The loaded preset shown again.
    void RefreshPresetDisplay(bool returnToBrowsing) override;
    // The current preset was replaced by `preset` (a host state, say): the
    // keyboard keeps a copy and shows it; returnToBrowsing as above, and
    // partOnly when only the preset of the focused part changed.
    void NotifyPresetChanged(const JuceKorvaneLib::PresetData& preset, bool returnToBrowsing, bool partOnly);
    const JuceKorvaneLib::PresetData& GetNotifiedPreset() const { return mNotifiedPreset; }
    // The undo history changed: the undo and redo LEDs follow.
    void OnUndoStateChanged();
    void OnUndoSystemChanged() override { OnUndoStateChanged(); }

    // ------------------------------------------------ screens
    // The three parts of a "Tastrel Essential mk3" screen, sent at most once
    // per 33 ms (a later one waits for the screen timer).
    void ShowScreen(const std::string& screen, const std::string& header, const std::string& buttons);
    void SendScreen();
    // The split point (note 0-127; on false: "Off").
    void ShowSplitPoint(int32_t note, bool on) override;
    // A parameter moved from the keyboard: its name and value text, its
    // value 0-1, the controller number it came from, whether that control
    // takes over as a knob and whether it has picked the value up.
    void ShowParameterChange(int32_t paramId, const std::string& name, const std::string& valueText, float value,
                             int32_t sourceCC, bool knobTakeover, bool takenOver);
    // The same for a parameter the host describes: a mapped control shows
    // its mapping's name and its target's value ("Unassigned" and the value
    // 0-127 without a target).
    void ShowParameterChange(int32_t paramId, float value, int32_t sourceCC, bool knobTakeover, bool takenOver);
    void FlushParameterDisplay();
    const std::string& GetCurrentText() const { return mCurrentText; }
    const std::string& GetPendingParamScreen() const { return mPendingParamScreen; }

    // ------------------------------------------------ LEDs
    void SetHardwareScreenButtonLEDState(int32_t index, int32_t state);
    void UpdateUndoRedoLED(bool undo, bool pressed);

    // The part LED (a "Tastrel Essential mk3": 0 none, 1-3 the controlled
    // part + 1 of a two-part preset, 4 editing, 5 and 6 editing part 1 or 2),
    // then the screen buttons' LEDs as the keyboard's states keep them.
    void UpdatePartLEDState();
    void RefreshLEDs();
    int32_t GetControlledPartLED() const { return mControlledPart; }
    // The save LED of a "Tastrel mk3": 0 cannot save, 1 a change to save,
    // 2 pressed.
    void UpdateSaveLED(bool pressed);
    // The colours of the octave and transpose buttons of a "Tastrel mk3"
    // with part shortcuts: lit differently at either end of the range.
    void UpdateOctaveTransposeLEDColors();
    // The screen tree hears of every update of the modified flag.
    void SetPresetDirty(bool dirty);
    bool IsPresetDirty() const { return mPresetDirty; }
    void SetPartTwoActive(int32_t active) { mPartTwoActive = active; }

    // ------------------------------------------------ parts
    // The key ranges of both parts (item 0-3: part 1 start, stop, part 2
    // start, stop) and whether one is being edited.
    void ShowPartRanges(int32_t item, bool editing);
    void RefreshPartRanges() override { ShowPartRanges(mRangeItem, mRangeEditing); }
    virtual int32_t GetRangeItem() const { return mRangeItem; }
    bool IsRangeEditing() const { return mRangeEditing; }
    void ShowPartOctave(int32_t part) override;
    void ShowPartMidiChannel(int32_t part) override;
    virtual void ShowPartMidiChannelText(int32_t part, const std::string& text);
    // "Part N Oct:" or "Part N Transp:" and the value text (every model).
    void ShowPartOctaveOrTranspose(int32_t part, const std::string& valueText, bool transpose, float value);
    void ShowRemovePart2() override;
    // The part chosen on the keyboard changed.
    void OnPartSelectionChanged() override;
    // The part of the preset manager's part selection (0-2).
    int32_t GetManagerPart() const { return SelectedManagerPart(); }
    // "Adding Part N" or "Replacing Part N"; true when the keyboard's state
    // changed to it.
    bool ShowAddOrReplacePart(int32_t part) override;
    const std::string& GetPartActionText() const { return mPartActionText; }
    void SelectPartFromHardware(int32_t part);
    // A controller served: its parameter mapping's split-point mode.
    void SetSplitPointMode(bool on);
    void OnPartSelectedFromHardware() override;
    // Steps a key-range item (0-3) by notes, a part's octave or its MIDI
    // channel, each within its range.
    void ChangeRangeValue(int32_t item, int32_t delta);
    void ChangePartOctave(int32_t part, int32_t delta);
    void ChangePartMidiChannel(int32_t part, int32_t delta);

    // ------------------------------------------------ browsing
    // Steps the preset browser's selection and shows it; with loadLater the
    // selection is loaded 300 ms after the last step.
    void SelectPresetByDelta(int32_t delta, bool loadLater);
    // The validate button: the browsed preset loads when it is let go.
    void ValidatePreset(bool pressed) override;
    // The last preset shown (a copy of its record; as shown, without its
    // file) and whether it is another than the loaded one.
    const JuceKorvaneLib::PresetData& GetLastPresetData() const { return mLastPreset; }
    ShownPreset GetLastPreset() const { return ShownPreset::FromPreset(mLastPreset); }
    ShownPreset GetLoadedPreset() const { return mController ? mController->GetLoadedPreset() : ShownPreset{}; }
    bool IsBrowsedDiffers() const { return mBrowsedDiffers; }
    // The name the preset screens show: the preset's own name, or, with a
    // part selected in the browser, the browsed preset's name (none when the
    // loaded preset bears it too) or the loaded preset's part; "Browse to
    // load" when that leaves nothing (on a "Tastrel mk3" with a part
    // selected, the preset's name).
    std::string GetPresetDisplayName(const ShownPreset& preset) const;
    // The loaded playlist item on the display: a keyboard whose screens this
    // integration writes itself (no screen tree) is connected.
    bool HasPlaylistDisplay() const;
    void ShowPlaylistInfo(const std::string& item, const std::string& song);
    // The browser's selected preset on display.
    void ShowBrowsedPreset() { SelectPresetByDelta(0, false); }
    // The browsing position back at its start: the playlist's, or the
    // browser's first entry when nothing is selected, shown.
    void ResetBrowsing() override;
    // The instrument line of the generic preset screen: the instrument of
    // the selected part, else the preset's effective instrument.
    std::string GetPresetInstrumentName(const ShownPreset& preset) const;
    // The display font's icon codes of a preset type (0 for an unknown one).
    uint16_t GetTypeIcon(const std::string& type, bool first) const;
    // The glyph text that marks a liked preset.
    std::string GetLikedMarker() const override { return kLikedPresetMarker; }
    // The screen tree's liked mode, and its filters drawn again.
    void SetBrowserPartFlag(int32_t flag) override;
    void RepaintBrowser() override;
    // The like of the browsed preset toggled, the loaded preset's set, and
    // the preset browser's liked filter.
    void ToggleLikedBrowsedPreset();
    void SetLoadedPresetLiked(bool liked);
    void SetBrowserLikedFilter(bool on);
    // The current controller's models and its 0x02 option (the browsed
    // preset is not shown on a reset).
    bool IsTSE3Controller() const override { return IsModel("Tastrel Essential mk3"); }
    bool IsTS3Controller() const override { return IsModel("Tastrel mk3"); }
    bool IsModelA() const override { return IsModel("Tastrel mk3"); }
    bool IsModelB() const override { return IsModel("Tastrel Essential mk3"); }
    bool IsPocklet3Controller() const override { return IsModel("Pocklet 3"); }
    bool ControllerSkipsBrowsedPreset() const override;

    // Filter browsing from the keyboard: entered and left, its category
    // (0 types, 1 genres, 2 banks, 3 instruments; 4 and 5 none), leaving it
    // one level at a time, and the entry shown.
    void SetBrowsingMode(bool on) override;
    bool IsBrowsingMode() const { return mBrowsingMode; }
    void SetFilterCategory(int32_t category);
    int32_t GetFilterCategory() const { return mFilterCategory; }
    bool LeaveFilterBrowsing();
    void HighlightFirstBrowserEntry()
    {
        if (mController != nullptr)
            mController->HighlightFirstBrowserEntry();
    }
    // What the keyboard's browser asks of the preset browser controller:
    // each throws std::runtime_error while there is none.
    void RequirePresetBrowser() const;
    void OnEditPreset(bool editing);
    void OnPartEdit(bool editing);
    std::string SaveCurrentPresetToFile();
    void LoadPresetFromPath(const std::string& path);
    // The modified flag takes the preset manager's state, without telling
    // the screen tree (the preset is shown again right after).
    void ReadPresetModified();
    void ShowBrowseEntry(const BrowseEntry& entry) override;
    // The screen tree's filter page: the filter lists of its modes (0 types,
    // 1 the subtypes of `type`, 2 instruments, 3 genres, 4 banks; throws
    // without a preset browser controller), the remembered filter text of
    // each category (0-4), the restore-pending flag, and the encoder on it.
    std::vector<std::string> GetFilterList(int32_t mode, const std::string& type) const;
    int32_t GetInstrumentIdByName(const std::string& name) const
    {
        return mController ? mController->GetInstrumentIdByName(name) : 0;
    }
    std::string GetRememberedFilter(int32_t category) const;
    void SetRememberedFilter(int32_t category, const std::string& text);
    bool IsFilterRestorePending() const { return mFilterRestorePending; }
    void SetFilterRestorePending(bool pending) { mFilterRestorePending = pending; }
    void BrowseFilter(int32_t delta, float value, bool flag) override;
    void ValidateFilter(bool pressed) override;
    void UpdatePresetList();
    // The playlists' names (throws without a preset browser controller) and
    // the choice of one, which this integration does not open.
    std::vector<std::string> GetPlaylistNames() const;
    void SetActivePlaylist(const std::string& name);
    // A playlist was clicked in the playlists menu: while the keyboard
    // browses a playlist, that playlist gets a current item.
    void OnPlaylistClicked();
    // "Liked" or "Unliked" and the preset's name, for two seconds, then the
    // preset again; false (nothing shown) without a controller or on one
    // whose definition has the 0x40 option.
    bool ShowLiked(bool liked, const std::string& presetName) override;
    // Removes part 1 or 2 of the current preset (other values are logged).
    void RemoveSlotOnCurrentPreset(int32_t part);
    // The generic screen of a browse entry.
    static std::string BuildBrowseEntryText(const BrowseEntry& entry, bool arrowsOnLine1, bool arrowsOnLine2);

    // ------------------------------------------------ timers
    // The steady clock in nanoseconds (tests drive their own).
    void SetClock(std::function<int64_t()> clock) { mClock = std::move(clock); }
    // Runs the timers that are due by the clock, in the order they fall due
    // (each toolkit timer calls it when it expires; tests driving their own
    // clock call it themselves).
    void AdvanceTimers();
    bool IsTimerRunning(int32_t id) const { return mDue[static_cast<size_t>(id)] >= 0; }

    // The buttons and states of a "Tastrel Essential mk3".
    TSE3Browser& GetTSE3Browser() { return mTSE3Browser; }

    // The browser component of the screen tree built from a description; it
    // registers itself while it is built (none: no sysex browser).
    MidiControllerBrowser* GetSysexBrowser() const { return mSysexBrowser; }
    void SetSysexBrowser(MidiControllerBrowser* browser) { mSysexBrowser = browser; }
    // What the screen tree reads and writes through this integration: the
    // part selected in the preset browser (0 none), whether the loaded
    // preset holds both parts, an internal parameter written by name, and
    // whether a part shortcut is held.
    int32_t GetBrowserSelectedPart() const { return mController ? mController->GetBrowserSelectedPart() : 0; }
    bool IsLoadedPresetTwoPart() const { return mController != nullptr && mController->IsTwoPartPreset(); }
    void WriteInternalValue(const std::string& name, float value) { WriteInternal(name, ParamValue(value)); }
    void SetPartShortcutHeld(bool held) { mPartShortcutHeld = held; }
    bool IsPartShortcutHeld() const { return mPartShortcutHeld; }

    // The keyboard's screen tree: built with the builder from
    // "<controller name>-generated.xml" in "controllers/browser" of the
    // resource folders when that file exists; true also when there is no
    // file (then no sysex browser exists). With rebuild the tree is built
    // again for the controller it was built for.
    void SetSysexTreeBuilder(SysexTreeBuilder builder) { mSysexTreeBuilder = std::move(builder); }
    bool BuildSysexBrowser(const std::string& controllerName, bool rebuild);
    SysexTree* GetSysexTree() const { return mSysexTree.get(); }
    // Offers an event to the sysex browser; false without one. No
    // exception leaves it.
    bool DeliverSysexEvent(const SysexEvent& event);

    // Payloads.
    static std::string BuildTypedScreen(uint8_t type, const std::map<int, std::string>& lines);
    // The pending parameter screen of a "Tastrel Essential mk3"; a name of
    // nameWidth characters or more is cut with "...".
    static std::string BuildParameterScreenTSE3(const std::string& name, const std::string& valueText, float value,
                                                bool knobTakeover, size_t nameWidth);
    // The generic one: name, value text, and the source controller with the
    // value 0-127.
    static std::string BuildParameterText(const std::string& name, const std::string& valueText, float value,
                                          int32_t sourceCC);
    static std::string NoteName(int32_t note);

private:
    void timerCallback(int timerId) override;
    void StartTimer(int32_t id, int64_t ms);
    void StopTimer(int32_t id);
    // The lock on the shown parameter: false when another one holds it.
    bool TakeParamLock(int32_t paramId);
    void ShowParameterTexts(int32_t paramId, const std::string& name, const std::string& valueText, float value,
                            int32_t sourceCC, bool knobTakeover, bool takenOver);
    void BuildPendingParamScreen(float value);
    // Writes the tooltip number of a parameter that has one and empties the
    // value text until the refresh ticks read the instrument's text.
    void AwaitTooltip(int32_t paramId, std::string& valueText);
    bool IsTooltipAwaited() const { return mTooltipTextId != -1 && mParamId != -1; }
    // The refresh tick of timers 1, 2 and 3.
    void ParamRefreshTick(bool flush);
    void AnnounceParameter();
    void OnTimer(int32_t id);
    int64_t Now() const;
    bool IsTSE3() const { return IsTSE3Controller(); }
    // Shows a preset record whose file is `path` (empty when none).
    void ShowPresetFile(const JuceKorvaneLib::PresetData& preset, const std::string& path, bool returnToBrowsing,
                        bool asLoaded);
    // The file of a preset: the loaded preset's or the browsed preset's
    // when it is one of them; empty otherwise.
    std::string PathOf(const JuceKorvaneLib::PresetDataId& id) const;
    // The keyboard's own preset screens.
    void ShowPresetScreenTSE3(const ShownPreset& preset, bool returnToBrowsing);
    void ShowPresetText(const ShownPreset& preset);
    bool IsPlaylistPreset(const ShownPreset& preset, std::string& title, std::string& entry) const;
    // The shown preset and the loaded one are the same file.
    bool IsLoadedPresetFile(const ShownPreset& preset) const;
    // Runs f on the screen tree when it serves the keyboard; nothing it
    // meets escapes.
    template <class F>
    void ToSysexTree(F&& f);
    // The keyboard's own browse-entry and split-point screens.
    void ShowBrowseEntryText(const BrowseEntry& entry, bool arrowsOnLine1, bool arrowsOnLine2);
    void ShowBrowseEntryTSE3(const BrowseEntry& entry);
    void ShowSplitPointTSE3(int32_t note, bool on);
    // The value of a parameter found by name; none when absent.
    std::optional<float> ValueOf(const std::string& name) const;
    // The part of the preset manager's part selection (0-2).
    int32_t SelectedManagerPart() const;
    // Moves a parameter read as floor(value x steps) by delta steps within
    // 0..steps-1 and writes the middle of the new step.
    void StepParam(const std::string& name, int32_t steps, int32_t delta);
    // A "Tastrel Essential mk3" part screen with the "Editing part N" header.
    void ShowPartEditScreen(int32_t part, const std::string& title, const std::string& value);
    void WriteInternal(const std::string& name, const ParamValue& value);
    // The id of an LED parameter with exactly that item count (logged when
    // the count differs).
    std::optional<uint32_t> LedParam(const std::string& name, int32_t items, const std::string& what);
    // The button labels of the current TSE3 state, refreshed first.
    std::string TSE3ButtonsPayload();

    // What the TSE3 states do through this integration.
    class TSE3Actions final : public TSE3Browser::Actions
    {
    public:
        explicit TSE3Actions(OutputHWManager& owner) : mOwner(owner) {}
        void SetScreenButtonLED(int32_t index, int32_t state) override
        {
            mOwner.SetHardwareScreenButtonLEDState(index, state);
        }
        void ShowBrowsedPreset() override { mOwner.ShowBrowsedPreset(); }
        void SelectPresetByDelta(int32_t delta) override { mOwner.SelectPresetByDelta(delta, true); }
        int32_t GetSelectedPart() const override;
        bool IsPlaylistActive() const override;
        void SetBrowsingMode(bool on) override { mOwner.SetBrowsingMode(on); }
        bool LeaveFilterBrowsing() override { return mOwner.LeaveFilterBrowsing(); }
        void StepFilterEntry(int32_t delta) override;
        void BrowseFilter(int32_t delta, float value) override;
        void ValidateFilter(bool pressed) override;
        void RemovePart2() override { mOwner.RemoveSlotOnCurrentPreset(2); }
        bool LoadedPresetHoldsBothParts() const override;
        int32_t GetControlledPart() const override;
        void SelectPartFromHardware(int32_t part) override { mOwner.SelectPartFromHardware(part); }
        void OnPartSelectedFromHardware() override { mOwner.OnPartSelectedFromHardware(); }
        void ShowPartRanges(int32_t item, bool editing) override { mOwner.ShowPartRanges(item, editing); }
        void ShowPartOctave(int32_t part) override { mOwner.ShowPartOctave(part); }
        void ShowPartMidiChannel(int32_t part) override { mOwner.ShowPartMidiChannel(part); }
        void ShowRemovePart2() override { mOwner.ShowRemovePart2(); }
        void ResetSelectedPart() override { mOwner.SelectPart(0); }
        bool IsBrowsedPresetLiked() const override;
        void ToggleBrowsedPresetLike() override;
        int32_t GetManagerPart() const override { return mOwner.SelectedManagerPart(); }
        void ShowLastPreset() override
        {
            if (mOwner.mController != nullptr)
                mOwner.mPresetDirty = mOwner.mController->IsPresetModified();
            mOwner.ShowPreset(mOwner.mLastPreset, false, false);
        }
        void ChangeRangeValue(int32_t item, int32_t delta) override { mOwner.ChangeRangeValue(item, delta); }
        void ChangePartOctave(int32_t part, int32_t delta) override { mOwner.ChangePartOctave(part, delta); }
        void ChangePartMidiChannel(int32_t part, int32_t delta) override
        {
            mOwner.ChangePartMidiChannel(part, delta);
        }

    private:
        OutputHWManager& mOwner;
    };

    bool mFilterRestorePending = false;
    int32_t mFilterCategory = 0;
    // The remembered filter text of each category 0-4 is the value text of
    // its entry.
    std::array<BrowseEntry, 5> mFilterEntries;
    // The controller that made the manager, through the keyboard's interface
    // to it (not owned).
    Host* mController = nullptr;
    std::string mCurrentText;
    std::string mPendingParamScreen;
    std::string mScreen;
    std::string mHeader;
    std::string mButtons;
    std::string mParamName;
    std::string mParamValueText;
    int32_t mSourceCC = 0;
    bool mKnobTakeover = false;
    int32_t mTooltipTextId = -1;
    int32_t mParamId = -1;
    int32_t mTooltipUpdateId = -1;
    int32_t mTooltipNumber = -1;
    bool mNameChanged = true;
    int64_t mLastAnnounceTime = 0;
    JuceKorvaneLib::PresetData mLastPreset;
    bool mBrowsedDiffers = false;
    bool mScreenPending = false;
    bool mLEDsPending = false;
    bool mBrowsingMode = false;
    bool mPresetDirty = false;
    // The last parameter change, as the screen tree receives it; pending
    // from the first change on.
    SysexEvent mParamEvent;
    bool mParamEventPending = false;
    std::string mPartActionText;
    int32_t mPartTwoActive = 0;
    bool mPartShortcutHeld = false;
    int32_t mUndoLEDState = -1;
    int32_t mRedoLEDState = -1;
    // The root component of the screen tree with the build context of its
    // description (none without a tree); the destructor drops it first,
    // while the manager it reports to still exists.
    std::unique_ptr<SysexTree> mSysexTree;
    MidiControllerBrowser* mSysexBrowser = nullptr;
    // What the TSE3 states do through this integration, then the states.
    TSE3Actions mTSE3Actions{*this};
    TSE3Browser mTSE3Browser{mTSE3Actions};
    int32_t mRangeItem = 0;
    bool mRangeEditing = false;
    int32_t mControlledPart = 0;
    uint8_t mNameWidth = 14;
    uint8_t mRefreshMs = 33;
    uint8_t mParamLockMs = 200;
    std::map<std::string, std::pair<uint16_t, uint16_t>> mTypeIcons;

    // The clock the timers run by and their due times (-1: not running).
    std::function<int64_t()> mClock;
    int64_t mFiringTime = -1;
    std::array<int64_t, kTimerCount> mDue{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The state the Save light was last given (0 unlit, 1 lit, 2 pressed).
    int32_t mSaveLEDState = 0;
    JuceKorvaneLib::PresetData mNotifiedPreset;
    bool mReady = false;
    SysexTreeBuilder mSysexTreeBuilder;
};

} // namespace Korvane::WrapperLib
