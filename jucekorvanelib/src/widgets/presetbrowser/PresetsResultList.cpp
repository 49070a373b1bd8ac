/*
 * Draws the preset results with their liked and featured marks, and turns clicks, keys, drags and
 * a context menu into changes of likes, tags, playlists and files, under a header with matching
 * columns. A row number indexes both mRows, for what is drawn, and the model's entries, for
 * identity and path, so the two have to stay in the same order. Tag, playlist and bank actions
 * work on file paths collected from the rows first, and results go out through signals and
 * listener lists. A list made by Create keeps the build context until InitAfterAllGUILoaded has
 * set up the popups. The header finds its buttons in UpdateAfterChildrenLoading and places them
 * over the marks the list paints.
 */
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"
#include "jucekorvanelib/graphics/TagColourIcon.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/presetsave/NewBankPopup.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";

// When the glyph font cannot be had, the default font at the same height stands in, so a failed
// lookup does not stop the painting.
juce::Font GlyphFont(float height)
{
    try {
        return AFont::GetInstance().GetFont("Korvane.ttf").withHeight(height);
    } catch (const std::exception&) {
        return juce::Font(height);
    }
}

}  // namespace

// A null controller gives a null database instead of a failure, and the constructor accepts that
// result.
DatabaseBrowserController* PresetsResultList::FindDatabaseController(PresetBrowserController* controller)
{
    return controller != nullptr ? controller->GetDatabaseBrowser() : nullptr;
}

// Throws when there is no manager or no browser controller, but accepts a browser without a
// database. In that case mController holds a null controller and a null model, which is why the
// methods below test both before use. The base is first given no row model; this object becomes
// the model once mController and the first row exist.
PresetsResultList::PresetsResultList(const std::string& name, const Attributes& attributes, IPresetManager* manager,
                                     int columnMode)
    : ResultList(name, attributes, nullptr), mColumnMode(columnMode), mManager(manager)
{
    PresetBrowserController* browser = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(kNoController);
    DatabaseBrowserController* database = FindDatabaseController(browser);
    mController = std::make_unique<PresetsResultListController>(database,
                                                                database != nullptr ? &database->GetModel() : nullptr);
    mRows.emplace_back();
    SetRowModel(this);
    SetDragEnabled(true);
    SetRightClickActions(true);
    const auto column = [](float width, float icon, int justification) {
        Column c;
        c.widthRatio = width;
        c.textInsetRatio = icon;
        c.justification = justification;
        return c;
    };
    // The base's columns are replaced according to the mode: 0 gives one column, 1 gives two, and
    // any other value gives three. The code below reads the first column's x, textX and width to
    // place the heart and the featured mark.
    std::vector<Column>& columns = GetColumns();
    columns.clear();
    if (mColumnMode == 0) {
        columns.push_back(column(1.0f, 0.0f, 36));
    } else if (mColumnMode == 1) {
        columns.push_back(column(0.64f, 0.11f, 33));
        columns.push_back(column(0.5f, 0.04f, 33));
    } else {
        columns.push_back(column(0.36f, 0.07f, 33));
        columns.push_back(column(0.3f, 0.02f, 33));
        columns.push_back(column(0.3f, 0.02f, 33));
    }
    RegisterSignal<void()>("StartDraggingPreset", &mStartDraggingPreset);
    RegisterSignal<void(int)>("StartDraggingPresetList", &mStartDraggingPresetList);
    RegisterSignal<void()>("PresetDropped", &mPresetDropped);
    RegisterSignal<void()>("OpenRecommendation", &mOpenRecommendation);
    RegisterSignal<void()>("EscapePressed", &mEscapePressed);
    RegisterSignal<void()>("CreateNewPlaylist", &mCreateNewPlaylist);
    RegisterSignal<void(const std::string&)>("NbPresetsChanged", &mNbPresetsChanged);
    // The slot has the same name as the signal and passes the call on to it, except while a drag
    // is in progress, when the request is dropped.
    RegisterSlot<void()>("OpenRecommendation", [this] {
        if (!IsDragging())
            mOpenRecommendation();
    });
}

PresetsResultList::~PresetsResultList() = default;

// One call subscribes the listener twice: here for LikedChanged, where a second entry of the same
// pointer is refused, and in the base for the general list events. The cast picks the base's
// interface. RemovePresetListener undoes both.
void PresetsResultList::AddPresetListener(IListener* listener)
{
    if (std::find(mPresetListeners.begin(), mPresetListeners.end(), listener) == mPresetListeners.end())
        mPresetListeners.push_back(listener);
    AddListener(static_cast<ResultList::IListener*>(listener));
}

void PresetsResultList::RemovePresetListener(IListener* listener)
{
    mPresetListeners.erase(std::remove(mPresetListeners.begin(), mPresetListeners.end(), listener),
                           mPresetListeners.end());
    RemoveListener(static_cast<ResultList::IListener*>(listener));
}

// The plural starts at two: 0 gives "0 preset", 1 gives "1 preset" and 2 gives "2 presets". The
// header uses the same function, so both show the same wording.
std::string PresetsResultList::RowCountText(int count)
{
    return std::to_string(count) + " preset" + (count > 1 ? "s" : "");
}

void PresetsResultList::SetRows(std::vector<SBrowserRow> rows)
{
    mRows = std::move(rows);
    OnRowsChanged();
}

// Call this after any replacement of mRows. The hovered row is cleared first because its index
// belonged to the old rows, and the keep-scroll flag is on just for the layout pass. Listeners and
// the count signal come last, when the new rows are already laid out.
void PresetsResultList::OnRowsChanged()
{
    SetHoveredRow(-1);
    SetKeepScrollPosition(true);
    UpdateChildrenBounds();
    SetKeepScrollPosition(false);
    repaint();
    NotifyListChanged();
    mNbPresetsChanged(RowCountText(GetNumRows()));
}

// The heart sits halfway between the first column's left edge and the start of its text. With x 10
// and textX 34 the centre is 10 + 24 / 2 = 22. Painting and hit testing both use this value, and
// the header repeats the formula for its favorites button.
int PresetsResultList::GetLikeZoneCentre() const
{
    if (GetColumns().empty())
        return 0;
    const Column& first = GetColumns().front();
    return first.x + (first.textX - first.x) / 2;
}

// The zone reaches a quarter of the row height to either side, with both ends excluded. For a
// centre of 22 and a row height of 24, q is 6, so x from 17 to 27 hits while 16 and 28 miss.
bool PresetsResultList::IsInLikeZone(int x) const
{
    const int c = GetLikeZoneCentre();
    const int q = GetRowHeight() / 4;
    return x > c - q && x < c + q;
}

// The row is checked against the model's entries, not against mRows, since the two can differ in
// length. A missing model or a row outside the entries gives a default identity.
PresetDataId PresetsResultList::GetPresetDataId(int row) const
{
    PresetBrowserModel* model = mController->GetModel();
    if (model == nullptr || row < 0 || static_cast<size_t>(row) >= model->GetEntries().size())
        return {};
    return model->GetEntries()[static_cast<size_t>(row)].identity;
}

// An empty result means there is no preset to act on: no model, a row out of range, or an entry
// without a name or a pack. Callers that collect paths skip such rows, so they can end up with
// fewer paths than rows.
std::string PresetsResultList::EntryPath(int row) const
{
    PresetBrowserModel* model = mController->GetModel();
    if (model == nullptr || row < 0 || static_cast<size_t>(row) >= model->GetEntries().size())
        return {};
    const PresetListEntry& e = model->GetEntries()[static_cast<size_t>(row)];
    if (e.identity.mName.empty() || e.identity.mPack.empty())
        return {};
    return e.path;
}

// Changes the flag for display without telling the listeners, unlike SetLiked. An invalid row or
// an unchanged flag returns before the repaint.
void PresetsResultList::SetRowLiked(int row, bool liked)
{
    if (row < 0 || row >= GetNumRows() || mRows[static_cast<size_t>(row)].liked == liked)
        return;
    mRows[static_cast<size_t>(row)].liked = liked;
    repaint();
}

// Gives the rows one common state and reports copies of them, keyed by row number. Rows out of
// range are left out and a row listed twice appears once. The listeners are called even when no
// row was valid, so they have to accept an empty map.
void PresetsResultList::SetLiked(const std::vector<int>& rows, bool liked)
{
    std::unordered_map<int, SBrowserRow> changed;
    for (int r : rows)
        if (r >= 0 && r < GetNumRows()) {
            mRows[static_cast<size_t>(r)].liked = liked;
            changed[r] = mRows[static_cast<size_t>(r)];
        }
    repaint();
    // The loop runs over a copy of the list, so a listener that adds or removes an entry during
    // the call does not invalidate the iteration.
    for (IListener* l : std::vector<IListener*>(mPresetListeners))
        l->LikedChanged(changed);
}

// A click on the heart of a selected row changes the whole selection to the opposite of the
// clicked row's state. With rows 2, 5 and 7 selected and just 5 liked, a click on 5 unlikes all
// three, while a click on 2 likes all three. A row outside the selection changes alone.
void PresetsResultList::HandleRowAction(int action, int row, int x, juce::ModifierKeys mods)
{
    if (row < 0 || row >= GetNumRows())
        return;
    // Every click in the heart zone, the second of a double click too, is a
    // click on the heart.
    if (IsInLikeZone(x)) {
        const std::vector<int>& selection = GetSelection();
        const bool inSelection = std::find(selection.begin(), selection.end(), row) != selection.end();
        SetLiked(inSelection ? selection : std::vector<int>{row}, !mRows[static_cast<size_t>(row)].liked);
        SetSelectionLocked(false);
        return;
    }
    ResultList::HandleRowAction(action, row, x, mods);
}

void PresetsResultList::mouseUp(const juce::MouseEvent& e)
{
    // PresetDropped goes out before mDeferredDrop is looked at, so a handler may still set it. The
    // function is moved out and the member cleared before posting, so one drop runs once, and it
    // runs from the message queue after this mouse event has been handled.
    if (IsDragging()) {
        mPresetDropped();
        if (mDeferredDrop) {
            auto drop = std::move(mDeferredDrop);
            mDeferredDrop = nullptr;
            juce::MessageManager::callAsync(std::move(drop));
        }
    }
    // JUCE still reports the released button in the modifiers of a mouse-up, so this test
    // recognises the end of a right click. The base does not get the event, and the menu code
    // adjusts the selection itself.
    if (e.mods.isRightButtonDown()) {
        ShowContextMenu(e);
        return;
    }
    if (IsInLikeZone(e.x)) {
        // The heart changes the liked flags, never the selection.
        SetSelectionLocked(true);
        ResultList::mouseUp(e);
        SetSelectionLocked(false);
        return;
    }
    ResultList::mouseUp(e);
}

// Handlers are tried in a fixed order: the browser controller, Escape, the Ctrl shortcuts, Delete,
// and finally the base list. A true result means the key was used up.
bool PresetsResultList::keyPressed(const juce::KeyPress& key)
{
    // The browser controller takes the key first (the arrows step an open
    // playlist).
    if (DatabaseBrowserController* browser = mController->GetController();
        browser != nullptr && browser->OnKeyPressed(key))
        return true;
    const juce::ModifierKeys mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Escape sends its signal but is not used up, so the key still reaches the base at the end.
    // With Shift, Ctrl or Alt held no signal is sent.
    if (code == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown())
        mEscapePressed();
    // Alt is excluded because Windows reports AltGr as Ctrl plus Alt, and characters typed that
    // way would otherwise act as shortcuts.
    const bool ctrl = mods.isCtrlDown() && !mods.isAltDown();
    if (ctrl && !GetSelection().empty()) {
        const bool digit = (code >= '1' && code <= '9') ||
                           (code >= juce::KeyPress::numberPad1 && code <= juce::KeyPress::numberPad9);
        // The n-th tag of the context menu, on the selection.
        if (digit) {
            // Both digit rows are brought to an index from 0, so Ctrl+3 on either gives 2, the
            // third tag. Where there are fewer tags nothing is toggled, yet the key still counts
            // as used.
            const int d = code >= '1' && code <= '9' ? code - '1' : code - juce::KeyPress::numberPad1;
            if (PresetBrowserModel* model = mController->GetModel()) {
                const std::vector<PresetTag> tags = model->GetTags(true);
                if (d >= 0 && d < static_cast<int>(tags.size())) {
                    std::set<std::string> held;
                    std::vector<std::string> paths;
                    GetSelectionInfo(GetSelection(), held, paths);
                    ToggleTag(tags[static_cast<size_t>(d)].name, held, paths);
                }
            }
            return true;
        }
        // The first selected row decides for the whole selection: if it is liked, all selected
        // rows are unliked, otherwise all are liked.
        if (code == 'L' || code == 'l') {
            const int first = GetSelection().front();
            if (first >= 0 && first < GetNumRows())
                SetLiked(GetSelection(), !mRows[static_cast<size_t>(first)].liked);
            return true;
        }
    }
    // Delete toggles the tag the browser shows on the selection (none
    // selected: nothing to toggle, the key is still taken).
    if (code == juce::KeyPress::deleteKey && mController->GetController() != nullptr) {
        // Delete acts here just when the browser shows a tag. Without one the key goes on to the
        // base list.
        if (TagsModel* tags = mController->GetController()->GetTagsModel(); tags != nullptr && !tags->mSelectedTag.empty()) {
            std::set<std::string> held;
            std::vector<std::string> paths;
            GetSelectionInfo(GetSelection(), held, paths);
            ToggleTag(tags->mSelectedTag, held, paths);
            return true;
        }
    }
    return ResultList::keyPressed(key);
}

// Collects the usable paths and the union of their tags, so a tag counts as held when a single
// preset carries it. Both outputs are added to and not cleared, so callers pass empty containers.
void PresetsResultList::GetSelectionInfo(const std::vector<int>& rows, std::set<std::string>& tags,
                                         std::vector<std::string>& paths) const
{
    PresetBrowserModel* model = mController->GetModel();
    for (int row : rows) {
        if (row < 0 || row >= GetNumRows())
            continue;
        const std::string path = EntryPath(row);
        if (path.empty())
            continue;
        paths.push_back(path);
        if (model != nullptr)
            for (const std::string& tag : model->GetTagsOfPreset(path))
                tags.insert(tag);
    }
}

// The direction is chosen once for all the paths: if any of them holds the tag, it is taken from
// all, otherwise it is added to all. With three presets of which one has the tag, the first call
// removes it, and a call with the tags read again adds it to all three. Returns the announced
// text, or an empty string when there was nothing to act on or the tag model threw.
std::string PresetsResultList::ToggleTag(const std::string& tag, const std::set<std::string>& held,
                                         const std::vector<std::string>& paths)
{
    DatabaseBrowserController* controller = mController->GetController();
    if (paths.empty() || controller == nullptr)
        return {};
    const bool remove = held.count(tag) != 0;
    try {
        TagsModel& tags = TagsModel::Of(*controller);
        if (remove)
            tags.RemoveTagFromPresets(paths, tag);
        else
            tags.AddTagToPresets(paths, tag);
    } catch (const std::exception& error) {
        // "Liked" and any other name that is no tag end here.
        ShowMessage("Error", error.what(), false);
        return {};
    }
    // Two files One.x and Two.x added to the tag Dark give "Preset One.x, Two.x added to tag
    // Dark". Backslashes are turned into slashes first, because std::filesystem does not treat
    // them as separators on every platform.
    std::string text = "Preset ";
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string file = paths[i];
        std::replace(file.begin(), file.end(), '\\', '/');
        text += std::filesystem::path(file).filename().string() + (i + 1 < paths.size() ? "," : "") + " ";
    }
    text += std::string(remove ? "removed from" : "added to") + " tag " + tag;
    controller->AnnounceText(text);
    return text;
}

// Builds the menu, runs it and carries out the choice. The menu stands for the whole selection
// when several rows are selected and the click is on one of them. A click on an unselected row
// with text selects that row and narrows the menu to it.
void PresetsResultList::ShowContextMenu(const juce::MouseEvent& e)
{
    const int r = std::clamp(RowAt(e.y), 0, GetNumRows());
    std::vector<int> rows = GetSelection().size() <= 1 ? std::vector<int>{r} : GetSelection();
    const bool selected = std::find(GetSelection().begin(), GetSelection().end(), r) != GetSelection().end();
    if (!GetCellText(r, 0).empty() && !selected) {
        SetSelection({r}, false);
        rows = {r};
    }
    std::vector<std::string> paths;
    bool factoryOnly = false;
    for (int row : rows) {
        const std::string path = EntryPath(row);
        if (path.empty())
            continue;
        paths.push_back(path);
        const PresetDataId id = GetPresetDataId(row);
        // One factory preset that is not a playlist preset is enough to set this flag, even among
        // user presets. Delete is then left out of the menu, unless the manager is in sound design
        // mode.
        factoryOnly = factoryOnly || (id.mIsFactory && id.mPlaylistPreset == 0);
    }
    if (paths.empty())
        return;
    // Item ids: the tags' heading, the deletion, the playlists, a new one.
    constexpr int kDeleteId = 1000;
    // The result is decoded by number, so the id blocks must not overlap. Tags count up from 2 and
    // must stay below 1000, which leaves room for 998, and playlists have 2000 to 2999. A result
    // of 2003, for instance, means the fourth playlist name.
    constexpr int kPlaylistId = 2000;
    constexpr int kNewPlaylistId = 3000;
    juce::PopupMenu menu;
    const bool designMode = mManager != nullptr && mManager->IsSoundDesignMode();
    if (!factoryOnly || designMode) {
        menu.addItem(kDeleteId, "Delete Preset");
        menu.addSeparator();
    }
    menu.addItem(1, "Tags...", false);
    // The menu tags, ticked when a working preset carries one.
    constexpr int kFirstTagId = 2;
    std::set<std::string> held;
    {
        std::vector<std::string> unused;
        GetSelectionInfo(rows, held, unused);
    }
    PresetBrowserModel* tagsModel = mController->GetModel();
    const std::vector<PresetTag> menuTags = tagsModel != nullptr ? tagsModel->GetTags(true) : std::vector<PresetTag>{};
    for (size_t i = 0; i < menuTags.size(); ++i) {
        const bool ticked = held.count(menuTags[i].name) != 0;
        juce::Image icon;
        try {
            icon = CreateTagColourIcon(menuTags[i].colour, ticked);
        } catch (const std::exception&) {
            // A colour that does not convert: the item goes without its icon.
        }
        menu.addItem(kFirstTagId + static_cast<int>(i), juce::String::fromUTF8(menuTags[i].displayName.c_str()),
                     true, ticked, icon);
    }
    std::vector<std::string> playlists;
    if (mPlaylistsMenu) {
        if (PresetBrowserModel* model = mController->GetModel())
            playlists = model->GetPlaylistNames(66);
        juce::PopupMenu sub;
        for (size_t i = 0; i < playlists.size(); ++i)
            sub.addItem(kPlaylistId + static_cast<int>(i), juce::String::fromUTF8(playlists[i].c_str()));
        if (!playlists.empty())
            sub.addSeparator();
        sub.addItem(kNewPlaylistId, "+ New Playlist");
        menu.addSubMenu("Add To Playlist", sub);
    }
    // The controller's bank sub-menus over the paths taken now ("Copy To
    // Bank"), each shown when it holds an item that can be chosen.
    if (DatabaseBrowserController* c = mController->GetController()) {
        // The bank menu's callback captures this list, so it also takes a weak pointer and tests
        // it before touching the list. A callback that comes after mAlive has been released then
        // does nothing.
        const std::weak_ptr<bool> alive = mAlive;
        PresetMenuSection banks = c->BuildCopyToBankMenu(
            paths, [this, alive](DatabaseBrowserController::BankNameValidation validate) {
                if (!alive.expired())
                    AskNewBankName(std::move(validate));
            });
        if (!banks.subMenus.empty())
            menu.addSeparator();
        for (const auto& [name, sub] : banks.subMenus)
            if (sub.containsAnyActiveItems())
                menu.addSubMenu(juce::String::fromUTF8(name.c_str()), sub);
    }
    const int chosen = DeclarativeUI::RunPopupMenu(menu);
    // What the menu acts on was taken when it was built.
    if (chosen >= kFirstTagId && chosen < kFirstTagId + static_cast<int>(menuTags.size())) {
        // The menu tags read again: the one at the chosen place.
        const std::vector<PresetTag> now = tagsModel != nullptr ? tagsModel->GetTags(true) : std::vector<PresetTag>{};
        // The tag list read now may be shorter than the one the menu showed, so the index is
        // checked again before use.
        const auto index = static_cast<size_t>(chosen - kFirstTagId);
        if (index < now.size())
            ToggleTag(now[index].name, held, paths);
    } else if (chosen == kDeleteId) {
        ShowDeleteConfirmation(paths.size());
    } else if (chosen == kNewPlaylistId) {
        mCreateNewPlaylist();
    } else if (chosen >= kPlaylistId && chosen < kPlaylistId + static_cast<int>(playlists.size())) {
        // The playlist choice needs a browser whose playlist controller really is a
        // PlaylistController. If any link is missing, the choice has no effect.
        PresetBrowserController* browser = mManager != nullptr ? mManager->FindPresetBrowserController() : nullptr;
        if (auto* controller = browser != nullptr ? dynamic_cast<PlaylistController*>(browser->GetPlaylistController())
                                                  : nullptr)
            controller->AddPresetFilesToPlaylist(paths, playlists[static_cast<size_t>(chosen - kPlaylistId)]);
    }
}

// Returns whether the question could be asked: false without a popup or without a validation
// function. The namespace in front of the inner call is needed because this method has the same
// name and would hide the free function.
bool PresetsResultList::AskNewBankName(std::function<bool(const std::string& name, std::string& message)> validate)
{
    TextInputPopup* popup = GetTextInputPopup();
    if (popup == nullptr || !validate)
        return false;
    // The editor's one question for a new bank's name.
    JuceKorvaneLib::AskNewBankName(*popup, std::move(validate));
    return true;
}

// The count serves just for the wording: 1 gives "Delete Preset" and 3 gives "Delete Presets".
// What is deleted is not fixed here but taken from the selection when Ok is pressed. Returns false
// when there is no popup to ask with, and nothing is deleted then.
bool PresetsResultList::ShowDeleteConfirmation(size_t count)
{
    MessagePopup* popup = GetMessagePopup();
    if (popup == nullptr)
        return false;
    const std::string s = count >= 2 ? "s" : "";
    popup->Reset(IMessagePopup::Delete);
    popup->SetTitleText("Delete Preset" + s);
    const std::string message = "Are you sure you want to delete " + std::to_string(count) + " preset" + s + "?";
    popup->SetMessageText(message);
    popup->ResizeToFitMessage(message);
    popup->SetupButton(
        0, "Ok",
        [this] {
            // The controller deletes the browser's selected presets: a file
            // that cannot be removed keeps its rows.
            DatabaseBrowserController* c = mController->GetController();
            if (c == nullptr)
                return true;
            if (c->GetBrowserView() != nullptr) {
                c->DeleteSelectedPresets();
                return true;
            }
            // A list outside a browser deletes its own selection the same way.
            PresetBrowserModel* model = mController->GetModel();
            if (model == nullptr)
                return true;
            // The entries are copied before the first deletion, since row numbers would no longer
            // fit if a deletion changed the model's entries. The list is refreshed once, after the
            // last one.
            std::vector<PresetListEntry> doomed;
            for (int row : GetSelection())
                if (row >= 0 && static_cast<size_t>(row) < model->GetEntries().size())
                    doomed.push_back(model->GetEntries()[static_cast<size_t>(row)]);
            for (const PresetListEntry& entry : doomed)
                c->DeletePreset(std::to_string(entry.key), entry.path);
            c->UpdatePresetList(true, true);
            return true;
        },
        true);
    popup->SetupButton(1, "Cancel", [] { return true; }, true);
    popup->ShowPopup();
    return true;
}

// With the context "Bass" and 12 rows the text is "Bass presets, 12 presets found"; without a
// context it is "12 presets found".
void PresetsResultList::SetStatusText(const std::string& context, int count)
{
    mStatusText = (context.empty() ? std::string() : context + " presets, ") + std::to_string(count) + " presets found";
    SetAccessibilityTexts(mStatusText, GetComponentName(), {}, hasKeyboardFocus(false));
}

// With nothing selected the reader gets the count, otherwise the name of the last row in the
// selection, followed by ", liked" where that applies. An unchanged title is not set again unless
// force is given. An index past the rows, left from a longer list, changes nothing.
void PresetsResultList::UpdateScreenReaderTexts(const std::string& context, bool force)
{
    const std::vector<int>& selection = GetSelection();
    if (selection.empty()) {
        SetStatusText(context, GetNumRows());
        return;
    }
    const int s = selection.back();
    if (s < 0 || s >= GetNumRows())
        return;
    const std::string title = mRows[static_cast<size_t>(s)].texts[0] + (mRows[static_cast<size_t>(s)].liked ? ", liked" : "");
    if (title != getTitle().toStdString() || force)
        SetAccessibilityTexts(title, {}, {}, false);
}

// Without a selection the texts stay as they are, so the count is not set again from here.
void PresetsResultList::UpdateAccessibleTitle()
{
    if (!GetSelection().empty())
        UpdateScreenReaderTexts({}, false);
}

// The accessibility texts are set before the base handles the focus, so they are already current
// when it does. The count signal is sent again for whatever displays it.
void PresetsResultList::focusGained(FocusChangeType cause)
{
    // The tag the browser shows is the context of the count.
    std::string shownTag;
    if (DatabaseBrowserController* c = mController->GetController())
        if (const TagsModel* tags = c->GetTagsModel())
            shownTag = tags->GetSelectedTagDisplayName();
    UpdateScreenReaderTexts(shownTag, false);
    ResultList::focusGained(cause);
    mNbPresetsChanged(RowCountText(GetNumRows()));
}

// The build context is borrowed from the builder and used once, here, to set up the popups. The
// pointer is cleared right after, so later code must not count on it.
void PresetsResultList::InitAfterAllGUILoaded()
{
    ResultList::InitAfterAllGUILoaded();
    if (mShared != nullptr)
        InitPopups(*mShared);
    mShared = nullptr;
    mNbPresetsChanged(RowCountText(GetNumRows()));
}

// Reserves one row height from the base's text width, without going below zero. At a row height of
// 24, 100 becomes 76 and 20 becomes 0.
int PresetsResultList::GetColumnTextWidth(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= GetColumns().size())
        return 0;
    return std::max(0, ResultList::GetColumnTextWidth(column) - GetRowHeight());
}

// The glyphs are drawn after the base content, so they lie on top of the row backgrounds and
// texts. The loop is bounded by the visible range and also by the number of rows, because it
// indexes mRows directly.
void PresetsResultList::PaintContent(juce::Graphics& g)
{
    ResultList::PaintContent(g);
    if (!IsReady() || GetColumns().empty())
        return;
    const int h = GetRowHeight();
    const juce::Font font = GlyphFont(GetRowFont().getHeight() * 1.3f);
    g.setFont(font);
    const Attributes& a = GetAttributes();
    const std::vector<int>& selection = GetSelection();
    const int likeCentre = GetLikeZoneCentre();
    const Column& first = GetColumns().front();
    // Measured back from the right edge of the first column, with the offset scaled. For x 0,
    // width 300, offset 40 and scale 1.5 the centre is 300 - 60 = 240. The header computes the
    // same for its featured button, so both need the same offset to line up.
    const int featuredCentre =
        first.x + first.width - static_cast<int>(static_cast<float>(mFeaturedOffset) * GetScaleFactor());
    for (int i = FirstVisibleRow(); i < LastVisibleRow() && i < GetNumRows(); ++i) {
        const SBrowserRow& row = mRows[static_cast<size_t>(i)];
        const bool isSelected = std::find(selection.begin(), selection.end(), i) != selection.end();
        // The selected colour wins over hover: a row that is both is painted in the active colour.
        // The hovered and the current row share the hover colour, and the others use the text
        // colour.
        juce::Colour mark = GetTextDrawable().GetTextColour();
        if (isSelected)
            mark = a.textActiveColour;
        else if (i == GetHoveredRow() || i == GetCurrentRow())
            mark = a.textHoverColour;
        const int top = RowTop(i);
        if (row.featured) {
            g.setColour(mark);
            g.drawText(juce::String::fromUTF8(kFeaturedGlyph), featuredCentre - h / 2, top, h, h,
                       juce::Justification::centred, false);
        }
        if (row.liked) {
            g.setColour(mark);
            g.drawText(juce::String::fromUTF8(kHeartGlyph), likeCentre - h / 2, top, h, h,
                       juce::Justification::centred, false);
        } else if (i == GetHoveredRow()) {
            // The cast selects JUCE's 8-bit overload of withAlpha, where 51 of 255 is one fifth
            // opaque. The float overload would expect a value from 0 to 1. This faint outline is
            // drawn on a hovered row that is not liked.
            g.setColour(a.textHoverColour.withAlpha(static_cast<uint8_t>(51)));
            g.drawText(juce::String::fromUTF8(kHeartOutlineGlyph), likeCentre - h / 2, top, h, h,
                       juce::Justification::centred, false);
        }
    }
}

// A drag whose first row has no text does not start. Without a container the signals are still
// sent. Three rows send the list signal with 3, while a single row sends the list signal with 1
// and then the single-preset signal.
void PresetsResultList::StartRowDrag(juce::DragAndDropContainer* container, const juce::Image& image,
                                     juce::Point<int> offset)
{
    const std::vector<int>& dragged = GetDraggedRows();
    if (dragged.empty() || GetCellText(dragged.front(), 0).empty())
        return;
    if (container != nullptr)
        container->startDragging(juce::String(GetDragDescription()), this, juce::ScaledImage(image), false, &offset);
    mStartDraggingPresetList(static_cast<int>(dragged.size()));
    if (dragged.size() == 1 && dragged.front() < GetNumRows())
        mStartDraggingPreset();
}

std::string PresetsResultList::GetFirstPresetPath()
{
    if (GetSelection().empty() || GetSelection().front() >= GetNumRows())
        return {};
    return EntryPath(GetSelection().front());
}

// Reads the preset files of the selected rows from disk. A file that fails, by a false result or
// by an exception, is logged and left out, so the result can be shorter than the selection. The
// path is kept with the data so the two stay matched.
std::vector<std::pair<PresetData, std::string>> PresetsResultList::GetDraggedPresets()
{
    std::vector<std::pair<PresetData, std::string>> presets;
    for (int row : GetSelection()) {
        const std::string path = EntryPath(row);
        if (path.empty())
            continue;
        PresetData data;
        bool read = false;
        try {
            read = PresetData::ReadPresetFile(path, data, 3);
        } catch (const std::exception&) {
            read = false;
        }
        if (!read) {
            CLog::Log("internal", kLogError, "Preset " + path + " could not be read");
            continue;
        }
        presets.emplace_back(std::move(data), path);
    }
    return presets;
}

// ------------------------------------------------------------ created list

DeclarativeUI::SmartComponent* PresetBrowserResultList::Create(const XmlNode* node, const std::string& name,
                                                              DeclarativeUI::SShared& shared)
{
    // Attributes are looked up on the node together with its style. The name-only attribute is
    // tested first and wins if both are on; with neither on, mode 2 gives the three-column list.
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    int mode = 2;
    if (FindAttribute("display-only-preset-name", node, style) != nullptr &&
        GetBoolAttribute("display-only-preset-name", node, style, false, k))
        mode = 0;
    else if (FindAttribute("display-only-two-columns", node, style) != nullptr &&
             GetBoolAttribute("display-only-two-columns", node, style, false, k))
        mode = 1;
    // The unique_ptr owns the list while the remaining attributes are read, so an exception there
    // does not leak it. The caller takes ownership of the released pointer.
    auto list = std::make_unique<PresetBrowserResultList>(name, GetResultListAttributes(node, name, shared),
                                                          shared.mPresetManager, mode);
    // Playlists are on by default: a missing constant counts as on, and a constant with a value
    // other than 1 turns the sub-menu off.
    const auto playlists = k.find("IS_USING_PLAYLISTS");
    list->SetPlaylistsMenu(playlists == k.end() || playlists->second == 1.0);
    list->SetFeaturedOffset(static_cast<int>(
        GetDoubleAttribute("featured-icon-middle-offset-x", node, style, 40.0, k, 2147483647.0)));
    list->SetBuildContext(&shared);
    return list.release();
}

// The order matters, since JUCE gives keyboard focus just to a component that is on screen and
// accepts it. isShowing also covers the parents, so inside a hidden parent the list becomes
// visible but does not take the focus.
void PresetBrowserResultList::ShowAndFocus()
{
    setVisible(true);
    setWantsKeyboardFocus(true);
    if (isShowing())
        grabKeyboardFocus();
}

// ------------------------------------------------------------------ header

PresetsResultListHeader::PresetsResultListHeader(const std::string& name, const ResultList::Attributes& attributes,
                                                 bool twoColumns)
    : ResultListHeader(name, attributes), mTwoColumns(twoColumns)
{
    // The title is read from c.choices because titles has been moved from by then. A column needs
    // at least one title, as front() on an empty vector is undefined.
    const auto column = [](std::vector<std::string> titles, float width, float icon, int justification) {
        Column c;
        c.choices = std::move(titles);
        c.title = c.choices.front();
        c.widthRatio = width;
        c.textInsetRatio = icon;
        c.justification = justification;
        return c;
    };
    std::vector<Column>& columns = GetColumns();
    columns.clear();
    if (mTwoColumns) {
        columns.push_back(column({"NAME"}, 0.61f, 0.07f, 33));
        columns.push_back(column({"TYPE"}, 0.42f, 0.08f, 34));
    } else {
        columns.push_back(column({"NAME"}, 0.36f, 0.067f, 33));
        columns.push_back(column({"TYPE"}, 0.3f, 0.021f, 33));
        // The last column has two titles to switch between, and their positions are the numbers
        // ResetColumns takes: 0 for DESIGNER and 1 for BANK.
        columns.push_back(column({"DESIGNER", "BANK"}, 0.3f, 0.046f, 33));
    }
    RegisterSignal<void(const std::string&)>("NumSelectedText", &mNumSelectedText);
    RegisterSignal<void(const std::string&)>("NumSelectedShowResultsText", &mNumSelectedShowResultsText);
}

// Unsubscribes from the two buttons that UpdateAfterChildrenLoading subscribed to, so they do not
// keep a pointer to a destroyed header. Either may still be null if loading failed part way.
PresetsResultListHeader::~PresetsResultListHeader()
{
    for (Button* b : {mFavoritesButton, mFeaturedButton})
        if (b != nullptr)
            static_cast<DeclarativeUI::SmartComponent*>(b)->RemoveListener(
                static_cast<DeclarativeUI::ISmartComponentListener*>(this));
}

void PresetsResultListHeader::AddHeaderListener(IListener* listener)
{
    if (std::find(mHeaderListeners.begin(), mHeaderListeners.end(), listener) == mHeaderListeners.end())
        mHeaderListeners.push_back(listener);
    AddListener(static_cast<ResultListHeader::IListener*>(listener));
}

void PresetsResultListHeader::RemoveHeaderListener(IListener* listener)
{
    mHeaderListeners.erase(std::remove(mHeaderListeners.begin(), mHeaderListeners.end(), listener),
                           mHeaderListeners.end());
    RemoveListener(static_cast<ResultListHeader::IListener*>(listener));
}

// The children are found by names built from the header's own, so a header called "List" needs
// "List Favorites Button" and "List Featured Button". A missing one, or one that is not a Button,
// throws.
void PresetsResultListHeader::UpdateAfterChildrenLoading()
{
    ResultListHeader::UpdateAfterChildrenLoading();
    static constexpr const char* kWhere = "Korvane::JuceKorvaneLib::PresetsResultListHeader::UpdateAfterChildrenLoading";
    const std::string name = GetComponentName();
    mFavoritesButton = dynamic_cast<Button*>(GetChild(name + " Favorites Button", true));
    if (mFavoritesButton == nullptr)
        throw CException("PRL component is missing : PRL Header Favorites Button", kWhere, __LINE__);
    static_cast<DeclarativeUI::SmartComponent*>(mFavoritesButton)
        ->AddListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
    mFeaturedButton = dynamic_cast<Button*>(GetChild(name + " Featured Button", true));
    if (mFeaturedButton == nullptr)
        throw CException("PRL component is missing : PRL Header Featured Button", kWhere, __LINE__);
    static_cast<DeclarativeUI::SmartComponent*>(mFeaturedButton)
        ->AddListener(static_cast<DeclarativeUI::ISmartComponentListener*>(this));
    // This waits until both buttons are known, because UpdateChildrenBounds leaves before placing
    // them while either is null.
    UpdateChildrenBounds();
    // The random button is optional: if it is not found, the pointer stays null and nothing is
    // thrown.
    mRandomButton = dynamic_cast<Button*>(GetChild(name + " Random", true));
}

void PresetsResultListHeader::UpdateChildrenBounds()
{
    // The base goes first, so the buttons are placed from column positions that are up to date.
    // Half of the button's width is then subtracted, because the computed values are centres while
    // JUCE positions by the left edge.
    ResultListHeader::UpdateChildrenBounds();
    if (GetColumns().empty() || mFavoritesButton == nullptr || mFeaturedButton == nullptr)
        return;
    const Column& first = GetColumns().front();
    const int featured = first.x + first.width - static_cast<int>(static_cast<float>(mFeaturedOffset) * GetScaleFactor());
    mFeaturedButton->setTopLeftPosition(featured - mFeaturedButton->getWidth() / 2, mFeaturedButton->getY());
    const int hearts = first.x + (first.textX - first.x) / 2;
    mFavoritesButton->setTopLeftPosition(hearts - mFavoritesButton->getWidth() / 2, mFavoritesButton->getY());
}

// The two filter buttons are handled here, with their present toggle state passed on and marked as
// a user action. Other components, such as the sort buttons, are left to the base.
void PresetsResultListHeader::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mFavoritesButton) {
        NotifyFavoritesToggled(mFavoritesButton->GetToggleState(), true);
        return;
    }
    if (component != nullptr && component == mFeaturedButton) {
        NotifyFeaturedToggled(mFeaturedButton->GetToggleState(), true);
        return;
    }
    ResultListHeader::onSmartComponentClicked(component);
}

void PresetsResultListHeader::NotifyFavoritesToggled(bool on, bool byUser)
{
    for (IListener* l : std::vector<IListener*>(mHeaderListeners))
        l->FavoritesToggled(on, byUser);
}

void PresetsResultListHeader::NotifyFeaturedToggled(bool on, bool byUser)
{
    for (IListener* l : std::vector<IListener*>(mHeaderListeners))
        l->FeaturedToggled(on, byUser);
}

// Both texts come from the result count: 12 gives "12 presets" and "Show results (12)".
void PresetsResultListHeader::SetResultCounts(int, int resultCount)
{
    mCountText = PresetsResultList::RowCountText(resultCount);
    // "0 preset" as "1 preset": the plural starts at two.
    mNumSelectedText(mCountText);
    mNumSelectedShowResultsText("Show results (" + std::to_string(resultCount) + ")");
    repaint();
}

// Returns the first two columns to their first title and ascending order, and sorting to the first
// column. A column2Title of -1 leaves the third column's title alone and sends no choice, while 1
// on the three-column header shows BANK.
void PresetsResultListHeader::ResetColumns(int column2Title)
{
    std::vector<Column>& columns = GetColumns();
    for (size_t i = 0; i < std::min<size_t>(2, columns.size()); ++i) {
        columns[i].descending = false;
        columns[i].choice = 0;
        columns[i].title = columns[i].choices.empty() ? std::string() : columns[i].choices.front();
        if (columns[i].sortButton != nullptr)
            columns[i].sortButton->SetToggleState(false);
    }
    if (column2Title != -1) {
        if (columns.size() >= 3) {
            Column& third = columns[2];
            third.choice = 0;
            if (column2Title >= 0 && static_cast<size_t>(column2Title) < third.choices.size()) {
                third.choice = column2Title;
                third.title = third.choices[static_cast<size_t>(column2Title)];
            }
        }
        // The choice is reported even when the header has no third column, so listeners are told
        // in the two-column layout too.
        NotifyColumnChoiceSelected(2, column2Title, false);
    }
    if (columns.size() >= 3 && columns[2].sortButton != nullptr)
        columns[2].sortButton->SetToggleState(false);
    SetSortColumn(0);
    repaint();
}

// The offset is read from the same attribute, with the same default of 40, as in the list's
// Create. If the values differ between the two nodes, the featured button no longer stands above
// the marks in the rows.
DeclarativeUI::SmartComponent* PresetBrowserResultListHeader::Create(const XmlNode* node, const std::string& name,
                                                                    DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& k = shared.mNumericConstants;
    auto header = std::make_unique<PresetBrowserResultListHeader>(
        name, ResultList::GetResultListAttributes(node, name, shared),
        GetBoolAttribute("display-only-two-columns", node, style, false, k));
    header->SetFeaturedOffset(static_cast<int>(
        GetDoubleAttribute("featured-icon-middle-offset-x", node, style, 40.0, k, 2147483647.0)));
    return header.release();
}

}  // namespace Korvane::JuceKorvaneLib
