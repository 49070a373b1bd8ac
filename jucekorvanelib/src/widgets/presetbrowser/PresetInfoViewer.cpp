/*
 * Shows the name, comment, designer, artist, type, pack and characteristics of the current preset,
 * or of several selected rows together, and writes the user's edits back to the preset database.
 * Preset changes arrive in OnCurrentPresetChanged and lead to UpdateInfo, which fills the record
 * held by the editor; ShowInfo copies that record into the widgets. Edits go the other way: widget
 * events end in SaveChanges, which builds a new record, checks it and applies it to each preset
 * key. The flags mShowing and mEditMode stand between the two directions, so that filling a widget
 * is not taken for an edit.
 */
#include "jucekorvanelib/widgets/presetbrowser/PresetInfoViewer.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "basictools/Log.h"

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetPaths.h"
#include "jucekorvanelib/UserPresets/PlaylistAccess.h"
#include "jucekorvanelib/dialogs/BrowserCombobox.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The first name of a pair finds the shared list component, the second is the set's key in the
// characteristics maps. InitAfterAllGUILoaded joins the two, so a changed second name would no
// longer match the names read from the database.
constexpr const char* kSetNames[3][2] = {{"Characteristics Set Styles", "Styles"},
                                         {"Characteristics Set Genres", "Genres"},
                                         {"Characteristics Set Characteristics", "Characteristics"}};

std::string Trimmed(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str()).trim().toStdString();
}

// Natural order compares runs of digits as numbers: "Pad 2" comes before "Pad 10", where a plain
// string comparison would put it after.
void SortNames(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return juce::String::fromUTF8(a.c_str()).compareNatural(juce::String::fromUTF8(b.c_str())) < 0;
    });
}

// Merges the sets into one sorted list without repeats. With Styles {Warm, Dark} and Genres {Warm}
// the result is Dark, Warm.
std::vector<std::string> Flatten(const PresetInfoEditor::Characteristics& groups)
{
    std::vector<std::string> names;
    for (const auto& [set, list] : groups)
        names.insert(names.end(), list.begin(), list.end());
    SortNames(names);
    // std::unique drops a repeat only when it directly follows its equal, which is why the sort
    // comes first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// A missing selector reads as empty text, which SaveChanges treats like a field left blank.
std::string TextOf(const BrowserCombobox* selector)
{
    return selector != nullptr ? selector->GetText() : std::string();
}

// Sets a flag of the preset manager for as long as it lives.
class ScopedManagerFlag
{
public:
    using Setter = void (IPresetManager::*)(bool);
    ScopedManagerFlag(IPresetManager& manager, Setter setter) : mManager(manager), mSetter(setter)
    {
        (mManager.*mSetter)(true);
    }
    // The flag ends as false whatever it was before, unlike ScopedFlag below, so two of these on
    // the same flag must not be nested: the inner one would end the outer one's effect.
    ~ScopedManagerFlag() { (mManager.*mSetter)(false); }
    // A copy would clear the flag at its own end, while the first object still counts on it.
    ScopedManagerFlag(const ScopedManagerFlag&) = delete;
    ScopedManagerFlag& operator=(const ScopedManagerFlag&) = delete;

private:
    // Held by reference, so the manager has to outlive the scope.
    IPresetManager& mManager;
    Setter mSetter;
};

// Sets a flag of the panel for as long as it lives (as it was after).
class ScopedFlag
{
public:
    // The old value is kept while the flag is set, which makes nesting work. UpdateInfo saves
    // false and sets true; ShowInfo inside it saves true and puts true back; the flag falls to
    // false only when UpdateInfo ends.
    explicit ScopedFlag(bool& flag) : mFlag(flag), mWas(std::exchange(flag, true)) {}
    ~ScopedFlag() { mFlag = mWas; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& mFlag;
    bool mWas;
};

// Both paths are normalized first, so two spellings of one file can match. Two empty paths are not
// the same preset: having no playlist entry and no file must not count as a match.
bool SamePresetFile(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && GetNormalizedPath(a, false) == GetNormalizedPath(b, false);
}

}  // namespace

PresetInfoViewer::PresetInfoViewer(const std::string& name, IPresetManager* manager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(manager)
{
    // Checked before the panel registers as a listener: the destructor does not run for an object
    // whose constructor throws, so a registration made earlier would stay behind with a dangling
    // pointer.
    if (mPresetManager == nullptr || mPresetManager->FindPresetBrowserController() == nullptr)
        throw std::runtime_error(kNoController);
    mPresetManager->AddListener(this);
    RegisterSignal<void()>("Save", &mSave);
    RegisterSignal<void()>("SaveAs", &mSaveAs);
    RegisterSignal<void()>("DisableEdit", &mDisableEdit);
    RegisterSlot<void(const std::string&, int)>(
        "AddOrRemoveCharacteristicsView",
        [this](const std::string& n, int add) { AddOrRemoveCharacteristicsView(n, add); });
    RegisterSlot<void(const std::string&, int)>(
        "AddOrRemoveCharacteristicsSet",
        [this](const std::string& n, int add) { AddOrRemoveCharacteristicsSet(n, add); });
    RegisterSlot<void()>("UpdateInfo", [this] { UpdateInfo(); });
    // A follow-up of a state still to come reads the panel anew: the events
    // before it are covered.
    RegisterSlot<void(const std::string&, int)>("component-event", [this](const std::string&, int) {
        // Skipping is no loss, because ShowAfterState calls UpdateInfo itself once the state is
        // over.
        if (!mFollowAfterState.IsPending())
            UpdateInfo();
    });
    RegisterSlot<void()>("SaveChanges", [this] { SaveChanges(); });
    RegisterSlot<void(int)>("SavePreset", [this](int save) { SavePreset(save); });
    RegisterSlot<void()>("delete-preset", [this] { DeleteSelectedPresetsWithConfirmation(); });
    // Saving comes first because loading the next preset makes the panel follow it, and typed text
    // that belongs to the old preset is then dropped.
    RegisterSlot<void()>("SaveAndLoadNextPreset", [this] {
        SaveChanges();
        Controller().LoadNextPreset(1);
    });
    RegisterSlot<void(int)>("ToggleEdit", [this](int on) { SetEditable(on != 0); });
}

PresetInfoViewer::~PresetInfoViewer()
{
    // Without this the manager would go on calling a destroyed panel.
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(this);
}

// The caller takes ownership of the returned raw pointer. Until the release the unique_ptr holds
// the viewer, so an exception while the attribute is read does not leak it.
PresetInfoViewer* PresetInfoViewer::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto viewer = std::make_unique<PresetInfoViewer>(name, shared.mPresetManager);
    viewer->mShared = &shared;
    viewer->SetEditableCharacteristics(
        GetLiteralBoolAttribute("editable-characteristics", node, shared.GetStyle(node), true));
    return viewer.release();
}

// Returns null when the manager, the preset browser or its database side is absent. Code that can
// do without the database uses this form; code that cannot uses Controller(), which throws.
DatabaseBrowserController* PresetInfoViewer::FindController() const
{
    PresetBrowserController* browser = mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    return browser != nullptr ? browser->GetDatabaseBrowser() : nullptr;
}

DatabaseBrowserController& PresetInfoViewer::Controller() const
{
    DatabaseBrowserController* controller = FindController();
    if (controller == nullptr)
        throw std::runtime_error(kNoController);
    return *controller;
}

// Built on first use, because the database controller it needs may not exist yet when the panel is
// constructed. Later calls return the same editor, so its record and key list are shared state
// between showing and saving. The first call throws when there is no controller.
PresetInfoEditor& PresetInfoViewer::Editor() const
{
    if (mInfoEditor == nullptr)
        mInfoEditor = std::make_unique<PresetInfoEditor>(Controller());
    return *mInfoEditor;
}

bool PresetInfoViewer::HasBrowser() const
{
    DatabaseBrowserController* controller = FindController();
    return controller != nullptr && controller->GetBrowserView() != nullptr;
}

// Without a view the count is 0, and callers that test for at most one row then treat the panel as
// showing the current preset.
int32_t PresetInfoViewer::SelectedRowCount() const
{
    DatabaseBrowserController* controller = FindController();
    IPresetBrowserView* view = controller != nullptr ? controller->GetBrowserView() : nullptr;
    return view != nullptr ? view->GetSelectedRowCount() : 0;
}

// Turns the selected rows into file paths and those into database keys. A path without a key is
// left out, so the result can be shorter than the selection.
std::vector<std::string> PresetInfoViewer::SelectedKeyIds() const
{
    DatabaseBrowserController& controller = Controller();
    std::vector<std::string> keys;
    IPresetBrowserView* view = controller.GetBrowserView();
    if (view == nullptr)
        return keys;
    for (const std::string& path : controller.GetModel().GetEntriesFromIndices(view->GetSelectedRows())) {
        const std::string key = controller.GetModel().GetKeyIdFromFilePath(path);
        if (!key.empty())
            keys.push_back(key);
    }
    return keys;
}

bool PresetInfoViewer::IsPlaylistPreset() const
{
    return mPresetManager != nullptr && mPresetManager->GetCurrentPreset().mId.mPlaylistPreset != 0;
}

// ---------------------------------------------------------------- set-up

void PresetInfoViewer::UpdateAfterChildrenLoading()
{
    // The base class runs first; the lookups below then search the children by name.
    SmartComponent::UpdateAfterChildrenLoading();
    // The cast also gives null when a child of that name has another type, so a wrong layout fails
    // here and not at a later use.
    mCharacteristicsView = dynamic_cast<SmartFilledComponent*>(GetChild("preset_viewer_characteristics", true));
    if (mCharacteristicsView == nullptr)
        throw std::runtime_error("Mandatory component preset_viewer_characteristics for the characteristics not found");
    // Each row points at the member to fill, so one loop finds, checks and restricts the four
    // boxes. A further box needs only another row.
    struct EditorRow
    {
        const char* name;
        TextBox** box;
        int length;
        const char* characters;
        bool required;
    };
    const EditorRow rows[] = {
        {"Preset Comments Editor", &mCommentsEditor, 250, kExtendedCharacters, true},
        {"Preset Name Editor", &mNameEditor, 32, kNameCharacters, true},
        {"Preset Sound Designer Editor", &mSoundDesignerEditor, 21, kNameCharacters, true},
        {"Preset Artist Editor", &mArtistEditor, 21, kNameCharacters, false},
    };
    for (const EditorRow& row : rows) {
        *row.box = dynamic_cast<TextBox*>(GetChild(row.name, true));
        if (*row.box == nullptr) {
            // The artist box alone may be absent. Its member then stays null, which is why code
            // using mArtistEditor tests it first.
            if (row.required)
                throw std::runtime_error(std::string("Mandatory component ") + row.name + " not found");
            continue;
        }
        (*row.box)->SetInputRestrictions(row.length, row.characters);
        // Listening to the box is what brings a finished text edit to
        // onSmartComponentTextEditFinished and from there to SaveChanges.
        SmartComponent::AddListener(*row.box, this);
    }
    // Outside sound design mode the artist can be read but not typed. The text is committed before
    // edit mode ends, and SetEditable later keeps to the same rule.
    if (mArtistEditor != nullptr && !mPresetManager->IsSoundDesignMode()) {
        mArtistEditor->CommitEditorText();
        mArtistEditor->SetEditMode(false);
        mArtistEditor->SetEditable(false);
    }
    const std::pair<const char*, BrowserCombobox**> selectors[] = {{"Preset Type Selector", &mTypeSelector},
                                                                    {"Preset Pack Selector", &mPackSelector}};
    for (const auto& [selectorName, selector] : selectors) {
        *selector = dynamic_cast<BrowserCombobox*>(GetChild(selectorName, true));
        if (*selector == nullptr)
            throw std::runtime_error(std::string("Mandatory component ") + selectorName + " not found");
        (*selector)->setWantsKeyboardFocus(false);
        SmartComponent::AddListener(*selector, this);
    }
    if (TextBox* box = mTypeSelector->GetTextBox())
        box->SetInputRestrictions(20, kExtendedCharacters);
    if (TextBox* box = mPackSelector->GetTextBox())
        box->SetInputRestrictions(24, kNameCharacters);
    // Optional: ShowPlaylistTitle returns at once when the layout has no such component.
    mPlaylistTitle = dynamic_cast<DeclarativeUI::SmartComponent*>(GetChild("Preset Playlist Title", true));
}

// A component registered in this panel's own shared state is preferred; otherwise the static
// lookup is asked. The name is tested first so that the member lookup is not made for a component
// the shared state does not hold.
template <class T>
T* PresetInfoViewer::RequireShared(const char* name) const
{
    if (mShared != nullptr && mShared->mComponents.count(name) != 0)
        return mShared->GetRequiredComponentAs<T>(std::string(name), std::string("preset-viewer"), std::string());
    return DeclarativeUI::SShared::GetRequiredComponentAs<T>(name, "preset-viewer");
}

void PresetInfoViewer::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    mMessagePopup = RequireShared<MessagePopup>("MessagePopup");
    // Emptied first so that a repeated initialization does not list a set twice, which would save
    // its characteristics twice.
    mCharacteristicsSets.clear();
    // The product may go without the three characteristic sets.
    if (mPresetManager == nullptr || !mPresetManager->SkipInfoCharacteristicSets())
        for (const auto& set : kSetNames) {
            auto* list = RequireShared<SmartFilledComponent>(set[0]);
            list->SetItemInputRestriction(kNameCharacters);
            mCharacteristicsSets.emplace_back(set[1], list);
        }
    mCharacteristicsByType.clear();
    // The names on offer are read once here and again after a save that changed characteristics,
    // not each time a preset is shown.
    if (DatabaseBrowserController* controller = FindController())
        controller->GetCharacteristicsByType(mCharacteristicsByType);
}

// UpdateInfo may return before it reaches the edit state, for example when there is no browser
// view. The second call sets the edit state in that case too.
void PresetInfoViewer::InitAsynchronouslyAtTheEnd()
{
    UpdateInfo();
    UpdateEditState();
}

// ---------------------------------------------------------------- showing

void PresetInfoViewer::RequireBrowserController() const
{
    if (mPresetManager == nullptr || mPresetManager->FindPresetBrowserController() == nullptr)
        throw std::runtime_error(kNoController);
}

// Reads what the panel stands for into the editor and shows it. With at most one selected row that
// is the manager's current preset, which need not be the selected row; with more rows it is the
// merged record of the selection.
void PresetInfoViewer::UpdateInfo()
{
    RequireBrowserController();
    // Without the database side there is no browser to follow.
    if (!HasBrowser() || !mPresetManager->FindPresetBrowserController()->AllowsInfoUpdate())
        return;
    DatabaseBrowserController& controller = Controller();
    // Held to the end of the method, so that change events from widgets being filled make
    // SaveChanges return without writing.
    const ScopedFlag showing(mShowing);
    PresetEntry& info = Editor().GetEdited();
    // A copy is needed: the editor's list is cleared and refilled below, and the old keys are
    // compared with the new ones afterwards.
    const std::vector<std::string> shownKeys = Editor().GetKeyIds();
    if (SelectedRowCount() <= 1) {
        const PresetDataId& id = mPresetManager->GetCurrentPreset().mId;
        PresetBrowserModel& model = controller.GetModel();
        PresetEntry entry;
        entry.name = id.mName;
        entry.comment = id.mComment;
        entry.bankName = id.mPack;
        // The factory flag goes into the lookup along with the name, since a pack is not
        // identified by its name alone.
        entry.bankKey = model.GetPackKey(id.mPack, id.mIsFactory);
        entry.soundDesigner = id.mSoundDesigner;
        entry.artist = id.mArtist;
        entry.typeName = id.mType;
        entry.typeKey = model.GetTypeV2Key(id.mType);
        entry.subtypeName = id.mSubtype;
        entry.subtypeKey = id.mSubtype.empty() ? std::string() : model.GetSubtypeV2Key(id.mSubtype, id.mType);
        entry.favorite = id.mIsFavorite ? "1" : "0";
        entry.hasFactoryPreset = id.mIsFactory;
        entry.hidden = id.mPlaylistPreset != 0;
        entry.instrumentKey = std::to_string(id.mInstrumentId);
        // The identity lists only the characteristics the preset has, so each one enters the
        // record as switched on.
        for (const auto& [set, names] : id.mCharacteristics)
            for (const std::string& n : names)
                entry.characteristics[set].emplace_back(n, true);
        entry.filePath = controller.GetPresetFilePath(id, true);
        // Keys of an earlier multiple selection must go first, or a later save would write to
        // those presets as well.
        Editor().GetKeyIds().clear();
        Editor().FindKeyId(entry);
        ShowPlaylistTitle(entry.filePath);
    } else {
        // The editor loads by number but keeps keys as text, so the selected keys are converted
        // and the same numbers are written back as strings.
        std::vector<int32_t> keys;
        for (const std::string& key : SelectedKeyIds())
            keys.push_back(std::atoi(key.c_str()));
        info.Load(keys, controller);
        Editor().GetKeyIds().clear();
        for (int32_t key : keys)
            Editor().GetKeyIds().push_back(std::to_string(key));
    }
    // What was being typed belonged to the presets shown before.
    if (Editor().GetKeyIds() != shownKeys)
        DropPendingEdits();
    ShowInfo();
    // Set ahead of UpdateEditState so that SetEditable sees a change only when a lock overrules
    // CanEdit. Without a lock the values agree and the characteristics just filled by ShowInfo are
    // not filled again; with one, true turns to false and they are redrawn.
    mEditMode = CanEdit();
    UpdateEditState();
}

void PresetInfoViewer::ShowPlaylistTitle(const std::string& presetFile)
{
    if (mPlaylistTitle == nullptr)
        return;
    // The title names the playlist's current song only while its current
    // item is the preset shown; otherwise it would name another preset's.
    std::string title;
    DatabaseBrowserController* controller = FindController();
    if (IPlaylistAccess* playlists = controller != nullptr ? controller->FindPlaylists() : nullptr) {
        const std::string current = playlists->GetCurrentEntryPath().string();
        const std::string loaded = std::filesystem::path(mPresetManager->GetCurrentPath()).string();
        // The playlist entry may match either the path worked out from the preset's identity or
        // the path the manager loaded; one match is enough. A song "Ballad" with the item "Warm
        // Pad" gives "Ballad: Warm Pad".
        if (SamePresetFile(current, presetFile) || SamePresetFile(current, loaded)) {
            const auto [song, item] = playlists->GetCurrentSongAndItemNames();
            title = song + ": " + item;
        }
    }
    // Also runs with an empty title, which removes the text left by the preset shown before.
    mPlaylistTitle->SetText(title);
    mPlaylistTitle->repaint();
}

void PresetInfoViewer::SetSelectorText(BrowserCombobox* selector, const std::string& text)
{
    if (selector != nullptr)
        selector->SetText(text);
}

// For several presets the editor works out the names to show from all of them; for one preset they
// are the record's entries that are switched on. The combined view and the set lists are filled
// from the same result and so agree.
void PresetInfoViewer::ShowCharacteristics()
{
    PresetInfoEditor::Characteristics shown;
    if (GetPresetCount() >= 2)
        Editor().LoadCharacteristics(shown, -1);
    else
        for (const auto& [set, names] : Editor().GetEdited().characteristics)
            for (const auto& [n, on] : names)
                if (on)
                    shown[set].push_back(n);
    FillCharacteristicsView(shown);
    FillCharacteristicsSets(shown);
}

// Copies the editor's record into the widgets without reading the database for the text fields.
// That also makes it the way to undo: SaveChanges and the delete dialog call it to put stored
// values back over typed ones.
void PresetInfoViewer::ShowInfo()
{
    const ScopedFlag showing(mShowing);
    const PresetEntry& info = Editor().GetEdited();
    const std::size_t count = GetPresetCount();
    std::vector<TextBox*> boxes = {mNameEditor, mSoundDesignerEditor, mArtistEditor, mCommentsEditor};
    if (count < 2) {
        for (TextBox* box : boxes)
            if (box != nullptr)
                box->SetEmptyText("");
    } else {
        // The placeholder shows while the box has no text, as when the presets' names differ. With
        // three presets it reads "Multiple Selection (3)".
        mNameEditor->SetEmptyText("Multiple Selection (" + std::to_string(count) + ")");
        for (TextBox* box : {mSoundDesignerEditor, mArtistEditor, mCommentsEditor})
            if (box != nullptr)
                box->SetEmptyText("Multiple Selection");
    }
    ShowCharacteristics();
    ShowName(info.name);
    mSoundDesignerEditor->SetTextBoxText(info.soundDesigner);
    if (mArtistEditor != nullptr)
        mArtistEditor->SetTextBoxText(info.artist);
    mCommentsEditor->SetTextBoxText(info.comment);
    // If either part differs between the presets, both text and category are emptied. SaveChanges
    // reads that emptiness as "keep each preset's own type", so a leftover category here would be
    // written to all of them.
    if (info.IsVarying(PresetEntry::kTypeKey) || info.IsVarying(PresetEntry::kSubtypeKey)) {
        SetSelectorText(mTypeSelector, "");
        mTypeSelector->SetChosenCategory("");
    } else {
        // The selector has one text for two levels: the subtype if there is one, otherwise the
        // type, with the type also held as the chosen category. SaveChanges undoes this by
        // treating a text equal to the category as no subtype.
        SetSelectorText(mTypeSelector, info.subtypeName.empty() ? info.typeName : info.subtypeName);
        mTypeSelector->SetChosenCategory(info.typeName);
    }
    SetSelectorText(mPackSelector, info.IsVarying(PresetEntry::kBankKey) ? std::string() : info.bankName);
}

void PresetInfoViewer::FillCharacteristicsView(const PresetInfoEditor::Characteristics& shown)
{
    const std::vector<std::string> names = Flatten(shown);
    mCharacteristicsView->FillWithNames(names, GetPresetCount() >= 2, true);
    mCharacteristicsView->SelectNames(names, false);
}

void PresetInfoViewer::FillCharacteristicsSets(const PresetInfoEditor::Characteristics& shown)
{
    for (const auto& [setName, list] : mCharacteristicsSets) {
        const auto all = mCharacteristicsByType.find(setName);
        // A set for which the database gave no names is left as it is, neither emptied nor
        // reselected.
        if (all == mCharacteristicsByType.end())
            continue;
        // Works on a copy, so the entry for adding a name does not get into the stored names. It
        // is appended only when it is not already last, and because it sits among real names,
        // SaveChanges has to filter it out.
        std::vector<std::string> names = all->second;
        if (mEditableCharacteristics && (names.empty() || names.back() != list->GetAddElementName()))
            names.push_back(list->GetAddElementName());
        list->FillWithNames(names, GetPresetCount() >= 2, true);
        const auto own = shown.find(setName);
        list->SelectNames(own != shown.end() ? own->second : std::vector<std::string>{}, false);
    }
}

// Handles a click in the combined view; a value above 0 adds the name, 0 or less removes it. The
// view is then rebuilt from what the set lists have selected, so those lists decide what stays
// visible.
void PresetInfoViewer::AddOrRemoveCharacteristicsView(const std::string& name, int add)
{
    mCharacteristicsView->SetNameSelected(add > 0, name, true, false);
    PresetInfoEditor::Characteristics selected;
    for (const auto& [setName, list] : mCharacteristicsSets)
        selected[setName] = list->GetSelectedNames();
    const std::vector<std::string> names = Flatten(selected);
    mCharacteristicsView->FillWithNames(names, GetPresetCount() >= 2, false);
    mCharacteristicsView->SelectNames(names, false);
    SaveChanges();
}

// Handles a change by name in the set lists. A name may occur in more than one set, so each list
// that has it is switched.
void PresetInfoViewer::AddOrRemoveCharacteristicsSet(const std::string& name, int add)
{
    for (const auto& [setName, list] : mCharacteristicsSets) {
        const std::vector<std::string> all = list->GetAllNames();
        if (std::find(all.begin(), all.end(), name) != all.end())
            list->SetNameSelected(add > 0, name, true, false);
    }
    // Afterwards the combined view decides: each name in each list takes the state the view gives
    // it, so that a save reads the same selection from both.
    for (const auto& [setName, list] : mCharacteristicsSets) {
        for (const std::string& n : list->GetAllNames())
            list->SetNameSelected(mCharacteristicsView->IsNameSelected(n), n, true, false);
        list->UpdateLayout();
    }
    SaveChanges();
}

// Keeps the full name and also the text the box returned for it, since the box may cut a long
// name. SaveChanges compares with the returned text: if a name of 40 characters is shown as its
// first 32 and not touched, the full 40 are saved.
void PresetInfoViewer::ShowName(const std::string& name)
{
    mNameEditor->SetTextBoxText(name);
    mShownName = name;
    mShownNameText = mNameEditor->GetText();
}

void PresetInfoViewer::DropPendingEdits()
{
    for (TextBox* box : {mNameEditor, mSoundDesignerEditor, mArtistEditor, mCommentsEditor})
        if (box != nullptr)
            box->DropEdit();
    for (BrowserCombobox* selector : {mTypeSelector, mPackSelector})
        if (TextBox* box = selector != nullptr ? selector->GetTextBox() : nullptr)
            box->DropEdit();
    // The mark belongs to the preset whose artist was emptied. Left set, it would go into the next
    // preset's record.
    mArtistCleared = false;
}

// Updates the name alone and needs no database, so the name follows a load even without a browser.
// With several rows selected the box belongs to the selection and is left as it is.
void PresetInfoViewer::ShowCurrentName()
{
    if (mPresetManager == nullptr || mNameEditor == nullptr || SelectedRowCount() > 1)
        return;
    const ScopedFlag showing(mShowing);
    const PresetDataId& id = mPresetManager->GetCurrentPreset().mId;
    // Drops typed text only when the name really differs, so a repeated notice for the same preset
    // does not interrupt typing.
    if (id.mName != mShownName)
        DropPendingEdits();
    // One character more than the 13 or 32 that SetEditable allows, and "*" is accepted too, so a
    // name of full length still fits with a star after it. SaveChanges takes that star off again.
    mNameEditor->SetInputRestrictions(id.mInstrumentId == kOwnInstrument ? 14 : 33,
                                      std::string(kNameCharacters) + "*");
    ShowName(id.mName);
    mNameEditor->repaint();
}

void PresetInfoViewer::OnCurrentPresetChanged()
{
    // A state applied in one message may make several presets current in
    // turn: the panel reads only the last, once the state is over.
    if (mPresetManager != nullptr && mPresetManager->IsApplyingState()) {
        // Set by the first request of a series only; further changes while the follow-up is
        // pending leave the mark as it is.
        if (!mFollowAfterState.IsPending())
            mFollowWaitsForBrowser = true;
        mFollowAfterState.Request();
        return;
    }
    mFollowWaitsForBrowser = false;
    // A follow-up still waiting from an earlier state is dropped, because the direct call below
    // already reads the newest preset.
    mFollowAfterState.Cancel();
    FollowCurrentPreset();
}

// Unlike FollowCurrentPreset, this refreshes with several rows selected too, since the component
// events that arrived during the wait were skipped.
void PresetInfoViewer::ShowAfterState()
{
    if (mPresetManager == nullptr)
        return;
    ShowCurrentName();
    if (!HasBrowser())
        return;
    try {
        UpdateInfo();
    } catch (const std::exception& e) {
        CLog::Log("gui", kLogError, "[PresetInfoViewer] ", GetComponentName(), ": ", e.what());
    }
}

void PresetInfoViewer::FollowCurrentPreset()
{
    if (mPresetManager == nullptr)
        return;
    ShowCurrentName();
    // The panel stands for the loaded preset when at most one row is
    // selected: its fields, key and edit state follow the load, so that an
    // edit never reaches the preset shown before.
    if (SelectedRowCount() > 1 || !HasBrowser())
        return;
    try {
        UpdateInfo();
    } catch (const std::exception& e) {
        CLog::Log("gui", kLogError, "[PresetInfoViewer] ", GetComponentName(), ": ", e.what());
    }
}

// ---------------------------------------------------------------- edit state

bool PresetInfoViewer::IsEditLocked() const
{
    const PresetBrowserController* browser = mPresetManager->FindPresetBrowserController();
    return mPresetManager->GetCurrentPreset().mId.IsEditLocked() || (browser != nullptr && browser->IsEditLocked());
}

bool PresetInfoViewer::CanEdit() const
{
    DatabaseBrowserController& controller = Controller();
    const bool soundDesign = mPresetManager->IsSoundDesignMode();
    // One factory preset in a multiple selection blocks editing for the whole selection, except in
    // sound design mode. A single preset skips this test and depends on the controller's answer
    // alone.
    if (GetPresetCount() >= 2 && Editor().GetEdited().hasFactoryPreset && !soundDesign)
        return false;
    return controller.AllowsFactoryOverwrite();
}

void PresetInfoViewer::UpdateEditState()
{
    RequireBrowserController();
    if (FindController() == nullptr)
        return;
    SetEditable(CanEdit() && !IsEditLocked());
    if (IsPlaylistPreset())
        mPackSelector->setEnabled(false);
}

// Switches the widgets between reading and editing. Beyond the general switch, the name needs
// exactly one preset, name and pack are closed for playlist presets, and the artist can be typed
// only in sound design mode.
void PresetInfoViewer::SetEditable(bool editable)
{
    // Changing the state of the widgets may raise their events; the flag keeps SaveChanges from
    // writing because of them.
    const ScopedFlag showing(mShowing);
    // Compared before mEditMode is overwritten below, since the characteristics are filled again
    // only on a real change.
    const bool changed = editable != mEditMode;
    mEditMode = editable;
    const bool playlist = IsPlaylistPreset();
    const auto enable = [](juce::Component* c, bool on) {
        if (c != nullptr)
            c->setEnabled(on);
    };
    enable(mNameEditor, editable && GetPresetCount() == 1 && !playlist);
    if (mNameEditor != nullptr)
        mNameEditor->SetEditable(editable && GetPresetCount() == 1 && !playlist);
    enable(mPackSelector, editable && !playlist);
    for (juce::Component* c : std::initializer_list<juce::Component*>{mCommentsEditor, mTypeSelector,
                                                                      mCharacteristicsView, mSoundDesignerEditor})
        enable(c, editable);
    for (TextBox* box : {mCommentsEditor, mSoundDesignerEditor})
        if (box != nullptr)
            box->SetEditable(editable);
    if (mArtistEditor != nullptr) {
        enable(mArtistEditor, editable);
        mArtistEditor->SetEditable(editable && mPresetManager->IsSoundDesignMode());
    }
    if (changed && mCharacteristicsView != nullptr && !mCharacteristicsSets.empty())
        ShowCharacteristics();
    if (editable) {
        const bool own = mPresetManager->GetCurrentPreset().mId.mInstrumentId == kOwnInstrument;
        // Narrows the limits ShowCurrentName had widened: while the user types, the extra
        // character and the star are not allowed.
        mNameEditor->SetInputRestrictions(own ? 13 : 32, kNameCharacters);
        if (TextBox* box = mPackSelector->GetTextBox())
            box->SetInputRestrictions(24, kNameCharacters);
    } else {
        // Sent on each call with false, even if editing was already off, so receivers must cope
        // with repeats.
        mDisableEdit();
    }
}

// ---------------------------------------------------------------- saving

void PresetInfoViewer::ShowOperationCanceled(const std::string& message)
{
    // InitAfterAllGUILoaded sets the popup, so before that a message is dropped silently.
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Info);
    mMessagePopup->SetTitleText("Operation canceled");
    mMessagePopup->SetMessageText(message);
    mMessagePopup->SetupButton(0, "Ok", [] { return true; }, true);
    mMessagePopup->Show();
}

// Writes the panel's contents to the presets it stands for. Returns true only when each of them
// was written; false means there was nothing to save, a check refused the record, or a write
// failed. SavePreset relies on this before it goes on.
bool PresetInfoViewer::SaveChanges()
{
    // Only an edit of the user's writes: never while the panel shows a preset
    // (its fields and lists being set are no edit) nor outside edit mode.
    if (mShowing || !mEditMode)
        return false;
    DatabaseBrowserController& controller = Controller();
    if (controller.GetBrowserView() == nullptr || GetPresetCount() == 0)
        return false;
    const PresetEntry& info = Editor().GetEdited();
    PresetBrowserModel& model = controller.GetModel();
    const bool soundDesign = mPresetManager->IsSoundDesignMode();

    // 1-2: the texts being typed, trimmed.
    for (TextBox* box : {mNameEditor, mSoundDesignerEditor, mArtistEditor, mCommentsEditor})
        if (box != nullptr)
            box->CommitEditorText();
    for (BrowserCombobox* selector : {mTypeSelector, mPackSelector})
        if (TextBox* box = selector->GetTextBox())
            box->CommitEditorText();
    // The name the box holds as the panel showed it (cut to the box when
    // longer) is the shown name, whole: not a rename.
    std::string name = mNameEditor->GetText();
    // This must come before the star is removed and the name trimmed, as the stored text is what
    // the box returned, unchanged.
    if (name == mShownNameText)
        name = mShownName;
    // Takes off one trailing star: "Lead*" is saved as "Lead".
    if (!name.empty() && name.back() == '*')
        name.pop_back();
    name = Trimmed(name);
    const std::string pack = Trimmed(TextOf(mPackSelector));

    // 3: the pack row.
    std::string packKey;
    if (!pack.empty()) {
        const int64_t key = model.AddPack(pack, soundDesign);
        // The key stays empty for an empty pack name or when no valid row came back, so no number
        // below 1 gets into the record.
        if (key >= 1)
            packKey = std::to_string(key);
    }

    // 4-5: type and subtype.
    std::string type = mTypeSelector->GetChosenCategory();
    std::string subtype = Trimmed(TextOf(mTypeSelector));
    // A subtype typed or shown without a category is looked up in the type table, and the first
    // type that lists it becomes the category. If none does, the type stays empty and no type rows
    // are added.
    if (type.empty() && subtype != type) {
        const bool effect = IsEffectProduct(kOwnProductId);
        for (const auto& [candidate, subtypes] : effect ? GetEffectTypeTable() : GetInstrumentTypeTable())
            if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end()) {
                type = candidate;
                mTypeSelector->SetChosenCategory(type);
                break;
            }
    }
    // The selector shows the type's own name when there is no subtype. Type "Bass" with text
    // "Bass" therefore means no subtype, while "Bass" with "Sub Bass" keeps both.
    if (subtype == type)
        subtype.clear();
    std::string typeKey;
    std::string subtypeKey;
    if (!type.empty()) {
        typeKey = std::to_string(model.AddTypeV2(type));
        // A subtype row belongs to a type, so it is added only after its type and never without
        // one.
        if (!subtype.empty())
            subtypeKey = std::to_string(model.AddSubtypeV2(subtype, type));
    }
    mTypeSelector->SetTextEditable(false);
    mTypeSelector->SetText(subtype.empty() ? type : subtype);

    // 6: the new record; a varying field left empty keeps each preset's own.
    PresetEntry edited;
    edited.name = name;
    edited.comment = mCommentsEditor->GetText();
    edited.bankName = pack;
    edited.bankKey = packKey;
    edited.typeName = type;
    edited.typeKey = typeKey;
    edited.subtypeName = subtype;
    edited.subtypeKey = subtypeKey;
    edited.soundDesigner = Trimmed(mSoundDesignerEditor->GetText());
    if (mArtistEditor != nullptr) {
        edited.artist = Trimmed(mArtistEditor->GetText());
        edited.artistCleared = mArtistCleared;
        // Used up by this save, so that a later save does not clear the artist again.
        mArtistCleared = false;
    } else {
        // Without an artist box nothing could have been edited, so the stored artist is carried
        // over and not blanked.
        edited.artist = info.artist;
    }
    // These fields have no widget in this panel and are taken over from the shown record, or the
    // save would reset them.
    edited.favorite = info.favorite;
    edited.instrumentKey = info.instrumentKey;
    edited.hasFactoryPreset = info.hasFactoryPreset;
    const std::pair<int32_t, const std::string*> keep[] = {
        {PresetEntry::kName, &edited.name},           {PresetEntry::kComment, &edited.comment},
        {PresetEntry::kTypeName, &edited.typeName},   {PresetEntry::kTypeKey, &edited.typeKey},
        {PresetEntry::kSubtypeName, &edited.subtypeName}, {PresetEntry::kSubtypeKey, &edited.subtypeKey},
        {PresetEntry::kBankName, &edited.bankName},   {PresetEntry::kBankKey, &edited.bankKey},
        {PresetEntry::kSoundDesigner, &edited.soundDesigner}, {PresetEntry::kArtist, &edited.artist}};
    // Each field code is a bit position: code 3 sets bit value 8. An empty box marks a field as
    // kept only if the presets differed in it; for a field they share, empty is saved as empty.
    for (const auto& [code, value] : keep)
        if (info.IsVarying(code) && value->empty())
            edited.varyingFields |= 1u << code;
    // A varying type or subtype left empty keeps both.
    if (info.IsVarying(PresetEntry::kTypeKey) && edited.typeName.empty())
        edited.varyingFields |= (1u << PresetEntry::kTypeName) | (1u << PresetEntry::kTypeKey);
    for (const auto& [setName, list] : mCharacteristicsSets)
        for (const std::string& n : list->GetSelectedNames())
            if (n != list->GetAddElementName())
                edited.characteristics[setName].emplace_back(n, true);

    // 7: the checks.
    std::string message;
    if (!controller.CheckPresetSave(edited, info, message)) {
        ShowOperationCanceled(message);
        // Puts the stored values back in the widgets, so the panel does not go on showing a
        // refused edit.
        ShowInfo();
        return false;
    }

    // 8: characteristics.
    PresetInfoEditor::ShownCharacteristics changes;
    bool anyChange = false;
    for (const auto& [setName, list] : mCharacteristicsSets) {
        for (const auto& change : list->GetPendingChanges()) {
            changes[setName].push_back(change);
            anyChange = true;
        }
    }
    bool characteristicsApplied = false;
    // For one preset the selection is always applied. For several it is applied only when the user
    // changed something, so that saving a comment does not touch characteristics that differ
    // between them.
    if (SelectedRowCount() <= 1 || anyChange) {
        PresetInfoEditor::Characteristics ticked;
        for (const auto& [setName, list] : mCharacteristicsSets)
            for (const std::string& n : list->GetSelectedNames())
                if (n != list->GetAddElementName())
                    ticked[setName].push_back(n);
        if (Editor().ApplyCharacteristics(ticked, changes)) {
            characteristicsApplied = true;
            // The names on offer may have changed with the save, so they are read again for the
            // next fill of the lists.
            mCharacteristicsByType.clear();
            controller.GetCharacteristicsByType(mCharacteristicsByType);
        }
    }

    // 9: every preset rewritten; a failure keeps that preset as it was.
    bool allWritten = true;
    // Iterates over a copy of the keys, so the loop stays valid even if the editor's list changes
    // while presets are rewritten.
    for (const std::string& key : std::vector<std::string>(Editor().GetKeyIds()))
        allWritten = controller.ApplyPresetInfoChanges(edited, key, characteristicsApplied) && allWritten;

    // 10-11: rows, lists, the current preset.
    model.DeleteUnreferencedRows(true);
    controller.UpdateSmartFilledControllers(false);
    if (edited.IsVarying(PresetEntry::kName)) {
        controller.UpdatePresetList(true, SelectedRowCount() <= 1);
    } else {
        {
            // The inner block ends the flag before the notice below goes out, so listeners of that
            // notice no longer see the list as being refreshed.
            const ScopedManagerFlag refreshing(*mPresetManager, &IPresetManager::SetRefreshingPresetList);
            controller.UpdatePresetList(true, true);
        }
        mPresetManager->NotifyCurrentPresetChanged();
    }
    // 12: a playlist preset is now modified; the manager announces the
    // edited identity as the current one.
    if (IsPlaylistPreset()) {
        mPresetManager->SetModified(true);
        mPresetManager->SetNotified(mPresetManager->GetCurrentPreset().mId, 0, -1);
        mPresetManager->SendPresetManagerMessage(IPresetManager::kMessagePresetSelected);
    }
    // Reported only now, after the lists are refreshed, because other presets of the selection may
    // have been written. UpdateInfo then reads again what is really stored.
    if (!allWritten) {
        ShowOperationCanceled("The preset could not be written.");
        UpdateInfo();
        return false;
    }
    // 13.
    if (hasKeyboardFocus(true))
        FocusResultList();
    return true;
}

void PresetInfoViewer::FocusResultList()
{
    if (DatabaseBrowserController* controller = FindController())
        if (IPresetBrowserView* view = controller->GetBrowserView())
            view->FocusResultList();
}

// Outside edit mode there is nothing to collect, so the save signal goes out directly with the
// info panel flag off. In edit mode the signal follows only a successful SaveChanges, and the flag
// is on while it is sent.
void PresetInfoViewer::SavePreset(int save)
{
    if (save == 0)
        return;
    if (!mEditMode) {
        mPresetManager->SetSavingFromInfoPanel(false);
        mSave();
        return;
    }
    if (SaveChanges()) {
        const ScopedManagerFlag saving(*mPresetManager, &IPresetManager::SetSavingFromInfoPanel);
        mSave();
    }
}

void PresetInfoViewer::DeleteSelectedPresetsWithConfirmation()
{
    if (!HasBrowser())
        return;
    // Typed but unsaved text is replaced by the stored values first, so the question is asked over
    // the presets as they are stored.
    if (mEditMode) {
        ShowInfo();
        UpdateEditState();
    }
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Delete);
    const std::size_t n = GetPresetCount();
    if (CanEdit() && !IsEditLocked()) {
        if (n == 0)
            return;
        // One preset gives "delete 1 preset?", three give "delete 3 presets?".
        const std::string message = "Are you sure you want to delete " + std::to_string(n) + " preset" +
                                    (n >= 2 ? "s" : "") + "?";
        mMessagePopup->SetMessageText(message);
        mMessagePopup->ResizeToFitMessage(message);
        // Ok deletes the presets asked about, whatever the host or the
        // browser has selected meanwhile.
        std::vector<std::string> paths;
        if (IPresetBrowserView* view = Controller().GetBrowserView())
            paths = Controller().GetModel().GetEntriesFromIndices(view->GetSelectedRows());
        // The button captures the paths by value; reading the selection on Ok could delete other
        // presets than those asked about.
        mMessagePopup->SetupButton(0, "Ok", [this, paths] {
            Controller().DeletePresets(paths);
            return true;
        }, true);
        mMessagePopup->SetupButton(1, "Cancel", [] { return true; }, true);
        mMessagePopup->Show();
        return;
    }
    mMessagePopup->SetMessageText("You are not allowed to delete the selected presets");
    mMessagePopup->SetupButton(0, "Ok", [] { return true; }, true);
    mMessagePopup->Show();
}

// ---------------------------------------------------------------- events

void PresetInfoViewer::onSmartComponentTextEditFinished(DeclarativeUI::SmartComponent* component, bool accepted)
{
    if (accepted) {
        // An empty artist box can also mean that the presets have different artists. This mark
        // tells SaveChanges that the user emptied it on purpose.
        if (component != nullptr && component == mArtistEditor)
            mArtistCleared = mArtistEditor->GetText().empty();
        SaveChanges();
        return;
    }
    // A cancelled edit writes nothing and only hands the keyboard back to the result list.
    if (hasKeyboardFocus(true))
        FocusResultList();
}

// Shortcuts of sound design mode: q opens editing, z saves and closes it, d loads the next preset.
// True tells JUCE the key is used up; false lets it travel on to other components.
bool PresetInfoViewer::keyPressed(const juce::KeyPress& key)
{
    if (mPresetManager == nullptr || !mPresetManager->IsSoundDesignMode() || !isVisible())
        return false;
    const juce::juce_wchar c = key.getTextCharacter();
    if (c == 'q') {
        // Asks CanEdit alone, so a lock that UpdateEditState would respect does not count here.
        const bool can = CanEdit();
        if (can != mEditMode)
            SetEditable(can);
        if (TextBox* box = mPackSelector->GetTextBox())
            box->SetEditMode(false);
        return true;
    }
    if (c == 'z') {
        // The save has to come before editing is switched off, because SaveChanges returns at once
        // outside edit mode.
        SaveChanges();
        if (mEditMode || CanEdit())
            SetEditable(false);
        return true;
    }
    if (c == 'd') {
        Controller().LoadNextPreset(1);
        return true;
    }
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
