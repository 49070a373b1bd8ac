#pragma once
// The preset browser controller and its preset database as tools outside the
// browser's window drive them (the remote console): the current result list,
// loading by list index or from a file, lookups and completion of preset,
// pack and instrument names, listing, bank deletion and the browser's save
// action. All calls are made on the message thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/PresetFileStamps.h"

namespace Korvane::JuceKorvaneLib {

class IPlaylistAccess;

// One preset that a name lookup found: its file and its instrument.
struct PresetCandidate
{
    std::string path;
    int32_t instrumentId = 0;
};

// What a controller keyboard's display shows while it browses: the item
// selected (or "Back", or the preset name), the title (the node's name), the
// keyboard's liked mark for a liked preset, and whether the preset shown is
// the one loaded.
struct BrowseDisplay
{
    std::string value;
    std::string title;
    std::string detail;
    bool isCurrent = false;
    bool operator==(const BrowseDisplay&) const = default;
};

// A move through the result list: whole steps and a fraction of a step (a
// relative control's movement in preset units).
struct StepDelta
{
    int32_t steps = 0;
    float fraction = 0.0f;
};

// The options of the connected controller keyboard that browsing follows;
// all off without a keyboard.
struct KeyboardOptions
{
    bool presetsInTree = false;
    bool subtypeSetsType = false;
    bool backItem = false;
    bool loadOnPress = false;
    bool unused = false;
    bool stayInSubtypes = false;
    bool browserFlag = false;
};

// The keyboard side of browsing: where the display record goes, the end of
// browsing, the keyboard-model test and the liked mark; then what else the
// browser tells the keyboard: a preset to show, whether the liked section is
// shown, a part, the part LEDs and a refresh. Each does nothing while no
// keyboard is connected.
struct KeyboardBrowseHooks
{
    std::function<void(const BrowseDisplay&)> show;
    std::function<void()> browsingEnded;
    std::function<bool()> isKeyboardModel;
    std::function<std::string()> likedMark;
    std::function<void(const PresetDataId&)> showPreset;
    std::function<void(bool)> likedShown;
    std::function<void(int32_t)> showPart;
    std::function<void()> updatePartLeds;
    std::function<void()> refresh;
};

// Browsing the preset library from a controller keyboard: a tree of
// categories the encoder turns through and presses into, ending in the
// result list that the same encoder steps through.
class IKeyboardBrowseTree
{
public:
    virtual ~IKeyboardBrowseTree() = default;
    virtual BrowseDisplay Turn(int32_t steps, float fraction, bool flag) = 0;
    virtual BrowseDisplay Press(int32_t code, bool flag) = 0;
    virtual void StartBrowsing() = 0;
    // Browsing ends; answers the preset selected.
    virtual PresetDataId StopBrowsing(bool notifyBrowser) = 0;
    virtual void ResetBrowsing() = 0;
    // Goes one level up the filters; false at their top ("Root").
    virtual bool FilterLevelUp() { return false; }
    virtual bool IsKeyboardBrowsing() const = 0;
    // The node reached is a result list (the encoder steps presets).
    virtual bool IsAtPresetLevel() const = 0;
    virtual BrowseDisplay GetDisplay() const = 0;
    // Jumps to a top-level category (a keyboard's category buttons).
    virtual void SetCurrentFilterCategory(int32_t category) = 0;
    // The heading a top-level category shows in place of its name (empty:
    // its name).
    virtual void SetFilterHeading(const std::string& heading) { (void)heading; }
    virtual bool SelectHardwareCategory(int32_t current, int32_t requested) = 0;
    // The previous and next buttons; `flag` loads at once even while the
    // keyboard browses the tree.
    virtual void Previous(bool flag) { (void)flag; }
    virtual void Next(bool flag) { (void)flag; }
    // The result list: moves the pending entry by whole steps and a
    // fraction; answers the identity stepped to.
    virtual PresetDataId StepPreset(StepDelta delta) = 0;
    // The entry stepped to (else the current one) and its index.
    virtual PresetDataId GetSelectedPresetId() const = 0;
    virtual int32_t GetSelectedPresetIndex() const = 0;
    // Loads the entry stepped to (the playlist's current item while a
    // playlist is shown).
    virtual void LoadSelected() = 0;
    // The first entry of a result list that is not empty becomes the
    // current one, the list's selection with it.
    virtual void HighlightFirstEntry() {}
    // The browser shows a playlist: stepping moves through its items and
    // the load is the item's.
    virtual bool IsPlaylistMode() const { return false; }
    // The like of the entry stepped to, and its toggle.
    virtual bool IsSelectedPresetLiked() const { return false; }
    virtual bool ToggleSelectedPresetLike() { return false; }
    // The connected keyboard's options and its side of browsing.
    virtual void SetKeyboardOptions(const KeyboardOptions& options) { (void)options; }
    virtual void SetKeyboardBrowseHooks(KeyboardBrowseHooks hooks) { (void)hooks; }
};

class IPresetBrowserController
{
public:
    virtual ~IPresetBrowserController() = default;

    // ---- the browser's state ----
    // The editor's browser opens (true) or goes with its editor (false).
    virtual void SetBrowserShown(bool shown) { (void)shown; }
    virtual bool IsBrowserShown() const { return false; }
    // The section the result list shows (0 all presets, 1 liked presets, 2
    // the current tag's presets, 3 the user's own presets); `keepFilters`
    // clears the filters on the way back to all presets.
    virtual void SetBrowseSection(int32_t section, bool keepFilters) { (void)section, (void)keepFilters; }
    // The search text of the next list query (the caller refreshes the
    // list); a text that is not empty is reported as a search.
    virtual void SetSearchText(const std::string& text) { (void)text; }
    // The instruments' filter list is hidden (this product has one
    // instrument): its category is off and its widgets are hidden.
    virtual void HideVariationsFilter() {}
    // The browser's text (with the keyboard's browser flag) and value, kept
    // for a browser built again, and the browser's event.
    virtual void SetBrowserText(const std::string& text) { (void)text; }
    virtual void SetBrowserValue(int32_t value) { (void)value; }
    virtual void FireBrowserEvent() {}
    virtual std::string GetBrowserText() const { return {}; }
    virtual int32_t GetBrowserValue() const { return 0; }
    // Whether one of the preset toolbar's two overlays is showing; false
    // without a toolbar.
    virtual bool IsToolbarOverlayShown() const { return false; }
    // The fraction of a step carried over by relative preset steps.
    virtual float GetStepRemainder() const { return 0.0f; }
    // The first entry of the list is being loaded on the keyboard's or the
    // search bar's request (the browser hears of no preset change then).
    virtual bool IsLoadingSelection() const { return false; }
    // The entries of the current result list.
    virtual std::vector<PresetDataId> GetResultList() const = 0;
    // The index of the current entry in the result list.
    virtual int32_t GetCurrentIndex() const = 0;
    // The current preset (name, then pack).
    virtual PresetDataId GetCurrentPresetId() const = 0;
    // The keys of the instruments the browser shows (decimal texts).
    virtual std::vector<std::string> GetInstrumentKeys() const = 0;
    // Null when the browser has no playlist controller.
    virtual IPlaylistAccess* GetPlaylistController() = 0;

    // ---- loading ----
    // Makes the entry at `index` current and asks for its load; false for an
    // empty list, an index out of range or an entry that cannot be loaded.
    virtual bool LoadPreset(int32_t index) = 0;
    // Loads a preset file into a slot (0 main slot, 1 Part 1, 2 Part 2);
    // false at once for the main slot with an empty path; for a part an empty
    // path asks for a load with no file.
    virtual bool LoadPresetFromPath(int32_t kind, int32_t slot, const std::string& path, int32_t flags) = 0;

    // ---- database lookups ----
    virtual bool PresetExists(const std::string& name) = 0;
    virtual bool BankExists(const std::string& name) = 0;
    // Every preset named exactly `name`, limited to the pack `bank` when it
    // is not empty and to `instrumentId` when it is not 0 (else to the
    // instruments the browser shows).
    virtual std::vector<PresetCandidate> FindPresetsByName(const std::string& name, const std::string& bank,
                                                           int32_t instrumentId) = 0;
    // Distinct names beginning with `prefix`, limited like FindPresetsByName
    // by the other values when given, in ascending order.
    virtual std::vector<std::string> CompletePresetNames(const std::string& prefix, const std::string& bank,
                                                         int32_t instrumentId) = 0;
    virtual std::vector<std::string> CompleteBankNames(const std::string& prefix, const std::string& presetName,
                                                       int32_t instrumentId) = 0;
    virtual std::vector<std::string> CompleteInstrumentNames(const std::string& prefix,
                                                             const std::string& presetName,
                                                             const std::string& bank) = 0;
    // Presets not hidden from the browser. presetMode: 0 single, 1 multi,
    // 2 all; factoryKind: 0 factory only, 1 user only, 2 both; empty texts
    // and lists filter nothing.
    virtual std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                                int32_t factoryKind, const std::string& type,
                                                                int32_t productId, const std::string& subtype,
                                                                const std::vector<std::string>& characteristics,
                                                                bool list) const = 0;

    // ---- changes ----
    // Deletes a user bank with its presets; false for "Factory" and names
    // that are no user bank. Refreshes the list.
    virtual bool DeleteUserBank(const std::string& name) = 0;
    // Asks the editor's preset toolbar to save the current preset (0) or to
    // save it as a new one (1, the save popup); nothing while the browser
    // cannot save or is busy.
    virtual void TriggerToolbarSave(int32_t saveAs) = 0;
    // The list of playlists changed: the "My Playlists" entries of the
    // browse tree follow it.
    virtual void RebuildPlaylistEntries() {}
    // A playlist was clicked in the playlists menu: the preset manager's
    // controller keyboard hears of it.
    virtual void NotifyPlaylistClicked() {}
    // The preset database is being populated (its transaction is open).
    virtual bool IsPopulating() const { return false; }

    // ---- the preset files on disk ----
    // The file of every preset row of an instrument (111: of every row),
    // with its stored save time and key.
    virtual void GetKnownPresetFiles(PathsAndStamps& files, int32_t instrumentKey)
    {
        (void)files, (void)instrumentKey;
    }
    // Writes the new and changed preset files below `folder` into the
    // database, against the known files (which the scan updates); a pack
    // filter limits the walk to that pack's folders, `hidden` keeps the
    // presets out of the browser. True when a file was written; the walk's
    // file-system errors are thrown. Any thread.
    virtual bool ProcessPresetsFiles(const std::filesystem::path& folder, PathsAndStamps& files,
                                     const std::string& packFilter, bool hidden)
    {
        (void)folder, (void)files, (void)packFilter, (void)hidden;
        return false;
    }

    // ---- the browser's window ----
    // The result list's header shows again what the preferences keep.
    virtual void ApplyResultListPreferences() {}

    // ---- the type and subtype filters, as a preset picker outside the browser sets them ----
    // Whether the browser has type and subtype filters at all.
    virtual bool HasTypeFilters() const { return false; }
    // The names selected in the type filter (or in the subtype filter).
    virtual std::vector<std::string> GetTypeFilterSelection(bool subtypes) const
    {
        (void)subtypes;
        return {};
    }
    // Replaces the selection of the type (or the subtype) filter without
    // telling the filter's listeners.
    virtual void SetTypeFilterSelection(bool subtypes, const std::vector<std::string>& names)
    {
        (void)subtypes, (void)names;
    }
    // Rebuilds the row of active filters from the filter categories.
    virtual void RefreshActiveFilters() {}

    // ---- controller keyboards ----
    // Null when the browser offers no browse tree.
    virtual IKeyboardBrowseTree* GetBrowseTree() { return nullptr; }
};

} // namespace Korvane::JuceKorvaneLib
