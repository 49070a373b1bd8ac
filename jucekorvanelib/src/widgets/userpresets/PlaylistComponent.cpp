/*
 * Shows the current playlist of a PlaylistController as a column of song and preset rows, and
 * turns clicks, keys, menus and drag and drop into calls on that model. RebuildItems makes one row
 * per model item in the same order, so a row number also indexes GetItems(). Clicks and the start
 * of a drag set mSelection, mSelectionKind and mAnchorRow, which copy, delete and drop then read.
 * Insert positions name the row to insert after: -1 means before the first row and -2 means no
 * valid place. Menu and key pastes are put off through Later, and popup answers check mAlive
 * first, because the view may be gone by then.
 */
#include "jucekorvanelib/widgets/userpresets/PlaylistComponent.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/graphics/TextDrawable.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistPopups.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistRows.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The rows no preset refers to any more leave in a transaction of their own,
// unless the database's population runs (its transaction holds them).
void DeleteUnreferencedRows(PlaylistController& playlists)
{
    playlists.GetModel().DeleteUnreferencedRows(!playlists.GetBrowserController().IsPopulating());
}

constexpr const char* kLogChannel = "playlists";
constexpr const char* kSongHint = "Drag & Drop presets from the presets list";
}  // namespace

PlaylistComponent::PlaylistComponent(const std::string& name, PlaylistController* model)
    : UserPresetsViewBase(name), mModel(model)
{
    RegisterSignal<void()>("ItemDropped", &mItemDropped);
    RegisterSignal<void(const std::string&)>("RenamePresetDone", &mRenamePresetDone);
    RegisterSignal<void()>("RenamePlaylist", &mRenamePlaylist);
    RegisterSignal<void()>("DeletePlaylist", &mDeletePlaylist);
    RegisterSignal<void()>("ExportPlaylist", &mExportPlaylist);
    // Works on the model's current preset, not on what the user had selected: the selection is
    // replaced by the row holding that uuid. If no row matches, the selection stays empty and
    // AskDeleteSelection asks nothing.
    RegisterSlot<void()>("DeleteSelectedPresets", [this] {
        if (mModel == nullptr || mModel->GetCurrentItemUuid().empty())
            return;
        mSelection.clear();
        mSelectionKind = kPresets;
        const auto& items = mModel->GetItems();
        for (size_t r = 0; r < items.size() && r < mRows.size(); ++r)
            if (!items[r].isSong && items[r].preset.uuid == mModel->GetCurrentItemUuid()) {
                mSelection.insert(static_cast<int32_t>(r));
                mAnchorRow = static_cast<int32_t>(r);
                break;
            }
        AskDeleteSelection();
    });
    RegisterSlot<void()>("CreateNewSong", [this] { AskNewSong(); });
    RegisterSlot<void()>("PlaylistMenuClicked", [this] { ShowPlaylistMenu(); });
    // Without a model there is nothing to listen to and keyPressed refuses every key, so keyboard
    // focus is wanted only with one. The destructor undoes AddView, so the model does not keep a
    // pointer to a destroyed view.
    if (mModel != nullptr) {
        mModel->AddView(this);
        setWantsKeyboardFocus(true);
    }
}

PlaylistComponent::~PlaylistComponent()
{
    if (mModel != nullptr)
        mModel->RemoveView(this);
}

// Runs the call from the message loop, after the current event handler has returned, so a row's
// own handler is not still running when the rows change. The weak pointer to mAlive drops the call
// if the view was destroyed in between, which lets callers capture this.
void PlaylistComponent::Later(std::function<void()> call)
{
    std::weak_ptr<bool> alive = mAlive;
    juce::MessageManager::callAsync([alive, call = std::move(call)] {
        if (alive.lock())
            call();
    });
}

bool PlaylistComponent::IsSongRow(int32_t row) const
{
    return dynamic_cast<const SongDetailComponent*>(GetRow(row)) != nullptr;
}

int32_t PlaylistComponent::KindOfRow(int32_t row) const
{
    // A row that does not exist must be caught here: IsSongRow is false for it as well, and it
    // would otherwise pass for a preset.
    if (GetRow(row) == nullptr)
        return kNothing;
    return IsSongRow(row) ? kSongs : kPresets;
}

// ------------------------------------------------------------------ rows

void PlaylistComponent::RebuildItems()
{
    // Clearing comes before the model test, so a view without a model ends up empty rather than
    // keeping old rows.
    ClearItems();
    if (mModel == nullptr)
        return;
    if (mNameLabel != nullptr) {
        mNameLabel->SetText(mModel->GetCurrentPlaylist());
        mNameLabel->repaint();
    }
    if (mInfoLabel != nullptr) {
        mInfoLabel->SetText(mModel->GetCurrentPlaylistInfo());
        mInfoLabel->repaint();
    }
    const std::string prefix = GetName() + "_Item_";
    // One row per item and in the same order: the methods that read GetItems() with a row number
    // depend on this. They still check both sizes, since the model's list can change before the
    // rows are rebuilt.
    for (const PlaylistItem& item : mModel->GetItems()) {
        const std::string rowName = prefix + std::to_string(mRows.size());
        if (item.isSong) {
            auto* row = new SongDetailComponent(rowName, item.song);
            row->SetText(item.song.name);
            AddItem(row);
        } else {
            AddItem(new PresetsDetailComponent(rowName, item.preset, mTextGreyColour));
        }
    }
    // The new rows carry no state yet, so the current item's toggle and the selection highlight
    // are applied again before the rows are placed.
    CurrentItemChanged(mModel->GetCurrentItem());
    UpdateItemStates();
    LayoutRows();
}

void PlaylistComponent::resized()
{
    UserPresetsViewBase::resized();
    LayoutRows();
}

// Stacks the visible rows from the top; a hidden row takes no space. The row height is cut to
// whole pixels, so an item height of 25 at scale 1.5 gives 37, and three such rows end at 111.
void PlaylistComponent::LayoutRows()
{
    const float scale = GetScaleFactor();
    const int h = static_cast<int>(scale * static_cast<float>(mItemHeight));
    const juce::Font font = GetTextDrawable().GetFont();
    juce::Font songFont = font;
    // Song rows stand out by a font 1.3 times as high as the view's own: 10 becomes 13.
    songFont.setHeight(font.getHeight() * 1.3f);
    int y = 0;
    for (const auto& row : mRows) {
        if (!row->isVisible())
            continue;
        row->setBounds(0, y, getWidth(), h);
        ApplyRowInset(*row);
        const juce::Font& rowFont = dynamic_cast<SongDetailComponent*>(row.get()) != nullptr ? songFont : font;
        row->GetTextDrawable().SetFont(rowFont);
        row->GetTextDrawable().SetScaledFontSize(rowFont.getHeight());
        y += h;
    }
    // A short or empty list still gets the height of the minimum component, or 10 pixels without
    // one. Rows ending at 111 with a minimum of 200 give a view 200 high.
    const int minimum = mMinimumHeightComponent != nullptr ? mMinimumHeightComponent->getHeight() : 10;
    const int height = std::max(y, minimum);
    // setSize leads to resized, which calls this method again. The second pass computes the same
    // height and stops here.
    if (height != getHeight())
        setSize(getWidth(), height);
}

void PlaylistComponent::CurrentItemChanged(int32_t index)
{
    // Exactly the row at index is toggled on and the others off, so -1 clears them all. This marks
    // the current item and is independent of the selection.
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->SetToggleState(static_cast<int32_t>(i) == index);
    repaint();
}

void PlaylistComponent::ShowItem(int32_t index)
{
    Button* row = GetRow(index);
    // While a drop is being handled the view must not scroll to a row, so mDropInProgress blocks
    // this until itemDropped has finished.
    if (mDropInProgress || row == nullptr || mZoomable == nullptr)
        return;
    juce::Viewport& viewport = mZoomable->GetViewport();
    juce::Component* content = viewport.getViewedComponent();
    if (content == nullptr)
        return;
    // The row's bounds are relative to this view but the view area is relative to the viewport's
    // content, so they are converted before the two are compared.
    const juce::Rectangle<int> bounds = content->getLocalArea(this, row->getBounds());
    const juce::Rectangle<int> visible = viewport.getViewArea();
    // A row that is wholly in view causes no scrolling; one that is cut off at either edge does.
    if (bounds.getY() >= visible.getY() && bounds.getBottom() <= visible.getBottom())
        return;
    // Puts the middle of the row in the middle of the visible part. A row at 500 with height 30 in
    // a zoomable 200 high gives 500 + 15 - 100 = 415. Near the top the result can be negative, and
    // the viewport limits it to its range.
    viewport.setViewPosition(0, bounds.getY() + bounds.getHeight() / 2 - mZoomable->getHeight() / 2);
}

// Replaces the whole selection with one row and makes it the anchor. An index of -1 leaves no
// selection, no kind and no anchor.
void PlaylistComponent::SelectedItemChanged(int32_t index)
{
    mSelection.clear();
    mAnchorRow = index;
    if (GetRow(index) != nullptr) {
        mSelection.insert(index);
        mSelectionKind = KindOfRow(index);
    } else {
        mSelectionKind = kNothing;
    }
    UpdateItemStates();
}

void PlaylistComponent::UpdateItemStates()
{
    UserPresetsViewBase::UpdateItemStates();
    // Writes the view's selection over the model's, so a change to mSelection reaches the model
    // when this method next runs.
    if (mModel != nullptr)
        mModel->GetSelection() = mSelection;
}

bool PlaylistComponent::IsItemHighlighted(int32_t row) const
{
    // The drop highlight shares the look of a selected row but is kept apart from mSelection, so
    // hovering with dragged presets never changes what is selected.
    return row == mDropHighlightRow || mSelection.count(row) != 0;
}

void PlaylistComponent::ActivateItem(int32_t row)
{
    if (mModel != nullptr)
        mModel->LoadItem(row, false);
}

void PlaylistComponent::InitAfterAllGUILoaded()
{
    UserPresetsViewBase::InitAfterAllGUILoaded();
    setVisible(true);
    if (DeclarativeUI::SShared* shared = GetBuildContext()) {
        mZoomable = shared->GetRequiredComponentAs<ZoomableComponent>(GetName() + " Zoomable", GetName(),
                                                                      "PlaylistComponent");
        // The two labels are optional: a name that is not found gives null, which RebuildItems
        // tests before setting text.
        const auto find = [shared](const std::string& name) -> DeclarativeUI::SmartComponent* {
            const auto it = shared->mComponents.find(name);
            return it != shared->mComponents.end() ? it->second : nullptr;
        };
        mNameLabel = find(GetName() + " Current Playlist Name");
        mInfoLabel = find(GetName() + " Current Playlist Info");
    }
    // The rows are built after the labels have been looked up, so this first build also fills in
    // the playlist's name and info.
    if (mModel != nullptr)
        RebuildItems();
}

// ------------------------------------------------------------------ clicks

void PlaylistComponent::HandleRowClick(int32_t i, bool shift, bool ctrl, bool right, bool moved)
{
    // Clicks are ignored while a drag is over the view, as the selection then describes the rows
    // being dragged.
    if (mDragOver || GetRow(i) == nullptr)
        return;
    const int32_t k = KindOfRow(i);
    const bool plain = !shift && !ctrl && !right;
    // Shift selects from the anchor to the clicked row, both included, in either direction, and
    // keeps only rows of the kind already selected. With presets selected, anchor 5, a click on
    // row 2 and a song at row 3, the result is 2, 4 and 5. Ctrl as well keeps the earlier
    // selection and adds the range.
    if (shift && mAnchorRow >= 0) {
        const int32_t before = mSelectionKind;
        if (!ctrl)
            mSelection.clear();
        const int32_t step = i >= mAnchorRow ? 1 : -1;
        for (int32_t r = mAnchorRow;; r += step) {
            if (KindOfRow(r) == before)
                mSelection.insert(r);
            // The end test follows the insert, so the clicked row is included and an anchor equal
            // to it gives one pass.
            if (r == i)
                break;
        }
        mSelectionKind = k;
        // The clicked row becomes the anchor, so the next Shift click starts its range from here.
        mAnchorRow = i;
    } else if (ctrl || shift) {
        // Ctrl toggles a row, and Shift without an anchor does the same. Songs and presets are not
        // mixed here: adding a row of the other kind first clears the selection. A right click
        // never deselects, because the menu is about to act on that row.
        if (mSelection.count(i) == 0 || right) {
            if (mSelectionKind != k)
                mSelection.clear();
            mSelection.insert(i);
            mAnchorRow = i;
            mSelectionKind = k;
        } else {
            mSelection.erase(i);
            // With no anchor left, copying and deleting apply to the whole remaining selection.
            mAnchorRow = -1;
        }
    } else if (right) {
        // A plain right click leaves an existing selection alone and only moves the anchor. With
        // rows 2 and 3 selected, a right click on row 7 makes 7 the anchor, and since it is
        // outside the selection, Copy and Delete act on row 7 alone.
        if (mSelection.empty())
            mSelection.insert(i);
        mAnchorRow = i;
        mSelectionKind = k;
    } else {
        if (!(mSelection.size() <= 1 && mSelection.count(i) != 0)) {
            mSelection.clear();
            mSelection.insert(i);
        }
        mAnchorRow = i;
        mSelectionKind = k;
    }
    if (mSelection.empty())
        mSelectionKind = kNothing;
    // The states are updated before the menu opens, so the highlight and the model's selection
    // match what the menu acts on.
    UpdateItemStates();
    if (right)
        ShowItemMenu(GetRow(i));
    else if (plain && k == kPresets && !moved)
        ActivateItem(i);
}

void PlaylistComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const int32_t i = IndexOfRow(component);
    if (i < 0)
        return;
    // Ctrl and Cmd count as the same key. On macOS a Ctrl click is also a popup menu click, so
    // both flags are set there: the row is added or kept rather than toggled, and the menu opens.
    HandleRowClick(i, e.mods.isShiftDown(), e.mods.isCtrlDown() || e.mods.isCommandDown(),
                   e.mods.isPopupMenu(), e.mouseWasDraggedSinceMouseDown());
}

void PlaylistComponent::onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component,
                                                      const juce::MouseEvent& e)
{
    (void)e;
    const int32_t i = IndexOfRow(component);
    if (i < 0)
        return;
    // Only the index is captured, not the row's pointer, because the rows may be rebuilt before
    // the call runs. RenameRow looks the row up again and does nothing if it is gone.
    Later([this, i] { RenameRow(i); });
}

void PlaylistComponent::onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component,
                                                   const juce::MouseEvent& e)
{
    (void)e;
    if (IsSongRow(IndexOfRow(component)))
        Fire<void(const std::string&)>("NewTooltipMessage", std::string(kSongHint));
}

void PlaylistComponent::onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component,
                                                  const juce::MouseEvent& e)
{
    (void)e;
    if (IsSongRow(IndexOfRow(component)))
        Fire<void(const std::string&)>("NewTooltipMessage", std::string());
}

// ------------------------------------------------------------------ keys

bool PlaylistComponent::keyPressed(const juce::KeyPress& key)
{
    if (mModel == nullptr)
        return false;
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    const int32_t current = mModel->GetCurrentItem();
    // The arrows move the loaded preset, not the selection. Up on row 0 loads nothing but is still
    // reported as used, so it does not travel on to a parent component. With no current item the
    // arrows are left to others.
    if ((code == juce::KeyPress::downKey || code == juce::KeyPress::upKey) && current != -1) {
        if (code == juce::KeyPress::downKey)
            mModel->LoadNextPreset();
        else if (current > 0)
            mModel->LoadPreviousPreset();
        return true;
    }
    if (mSelection.empty())
        return false;
    // Delete counts only without modifiers, so combinations with it stay free for other handlers.
    if (code == juce::KeyPress::deleteKey && !mods.isShiftDown() &&
        !mods.isCtrlDown() && !mods.isAltDown() && !mods.isCommandDown()) {
        AskDeleteSelection();
        return true;
    }
    if (!(mods.isCtrlDown() || mods.isCommandDown()))
        return false;
    // Letters are compared in upper case: 'c' is 99, and 99 - 97 + 65 gives 67, which is 'C'.
    const int c = code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
    if (c == 'C') {
        CopySelection();
        return true;
    }
    if (c == 'V') {
        // The set is sorted, so begin() is the topmost selected row: with 3 and 7 selected, the
        // paste goes in at 3.
        PasteAt(*mSelection.begin());
        return true;
    }
    if (c == 'D') {
        Later([this] { Duplicate(); });
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ menus

void PlaylistComponent::ShowItemMenu(DeclarativeUI::SmartComponent* component)
{
    const int32_t i = IndexOfRow(component);
    if (mModel == nullptr || i < 0)
        return;
    const auto* presetRow = dynamic_cast<const PresetsDetailComponent*>(component);
    const bool placeholder = presetRow != nullptr && presetRow->GetPreset().isPlaceholder;
    const bool clipboard = !mModel->GetClipboard().empty();
    // The probe point is the row's last pixel line, since the bottom edge itself belongs to the
    // next row. It lies in the lower half, so the paste goes after the clicked row: a row at 60
    // with height 30 is probed at 89, below its centre at 75. An empty clipboard gives -2, which
    // disables Paste.
    const int32_t pasteIndex =
        clipboard ? GetDropIndex({component->getX(), component->getBottom() - 1}) : -2;
    const bool selected = !mSelection.empty();
    juce::PopupMenu menu;
    // Actions that need a popup the GUI description lacks are not offered.
    if (!placeholder && GetTextInputPopup() != nullptr)
        menu.addItem(kRename, "Rename", mAnchorRow >= 0);
    if (mSelectionKind == kPresets)
        menu.addItem(kCopy, "Copy", selected);
    menu.addItem(kPaste, "Paste", clipboard && pasteIndex >= -1);
    if (GetMessagePopup() != nullptr)
        menu.addItem(kDelete, "Delete", selected);
    if (mSelectionKind == kPresets)
        menu.addItem(kDuplicate, "Duplicate", selected);
    // The paste position was computed before the menu opened, so it stands for the row that was
    // clicked. Duplicate is deferred here and Paste inside PasteAt.
    switch (DeclarativeUI::RunPopupMenu(menu)) {
    case kCopy: CopySelection(); break;
    case kRename: RenameRow(i); break;
    case kPaste: PasteAt(pasteIndex); break;
    case kDelete: AskDeleteSelection(); break;
    case kDuplicate: Later([this] { Duplicate(); }); break;
    default: UpdateItemStates(); break;
    }
}

void PlaylistComponent::ShowPlaylistMenu()
{
    if (mModel == nullptr)
        return;
    const std::string label = mModel->GetPlaylistLabel(false);
    juce::PopupMenu menu;
    menu.addItem(kRenamePlaylist, "Rename " + label);
    if (GetTextInputPopup() != nullptr)
        menu.addItem(kSavePlaylistAs, "Save " + label + " As");
    menu.addItem(kExportPlaylist, "Export " + label);
    menu.addItem(kDeletePlaylist, "Delete " + label);
    mModel->ExtendPlaylistMenu(menu, *this, mModel->GetCurrentPlaylist());
    // Renaming, exporting and deleting are handed out as signals for others to carry out; only
    // saving under a new name is handled in this class.
    switch (DeclarativeUI::RunPopupMenu(menu)) {
    case kRenamePlaylist: mRenamePlaylist(); break;
    case kSavePlaylistAs: AskSavePlaylistAs(); break;
    case kExportPlaylist: mExportPlaylist(); break;
    case kDeletePlaylist: mDeletePlaylist(); break;
    default: break;
    }
}

// ------------------------------------------------------------------ popups

void PlaylistComponent::AskSavePlaylistAs()
{
    if (mModel == nullptr)
        return;
    // The popup can be answered after this view is destroyed, so the callback tests this pointer
    // before it touches any member.
    std::weak_ptr<bool> alive = mAlive;
    PlaylistPopups::AskName(*this, "Save " + mModel->GetPlaylistLabel(false) + " As", PlaylistPopups::kNewGlyph,
                            mModel->GetCurrentPlaylist(), [this, alive](const std::string& text) {
                                if (!alive.lock())
                                    return true;
                                std::string error;
                                if (!mModel->DuplicatePlaylist(mModel->GetCurrentPlaylist(), text, error))
                                    PlaylistPopups::ShowError(*this, error);
                                return true;
                            });
}

void PlaylistComponent::AskNewSong()
{
    // A song belongs to a playlist, so without a current one there is nothing to add it to and no
    // question is asked.
    if (mModel == nullptr || mModel->GetCurrentPlaylist().empty())
        return;
    std::weak_ptr<bool> alive = mAlive;
    PlaylistPopups::AskName(*this, "New " + mModel->GetSongLabel(false), PlaylistPopups::kNewGlyph,
                            mModel->GetNextSongName(), [this, alive](const std::string& text) {
                                if (!alive.lock())
                                    return true;
                                std::string song = text;
                                std::string error;
                                if (!mModel->AddSong(mModel->GetCurrentPlaylist(), song, error, true))
                                    PlaylistPopups::ShowError(*this, error);
                                return true;
                            });
}

// Handles both kinds of row; a row that no longer exists matches neither cast and nothing happens.
void PlaylistComponent::RenameRow(int32_t row)
{
    if (mModel == nullptr)
        return;
    std::weak_ptr<bool> alive = mAlive;
    if (const auto* song = dynamic_cast<const SongDetailComponent*>(GetRow(row))) {
        // The old name is copied because the row may be deleted by a rebuild while the popup is
        // open, and the model finds the song by this name.
        const std::string old = song->GetSong().name;
        PlaylistPopups::AskName(*this, "Rename " + mModel->GetSongLabel(false), PlaylistPopups::kRenameGlyph, old,
                                [this, alive, old](const std::string& text) {
                                    if (!alive.lock())
                                        return true;
                                    std::string error;
                                    if (!mModel->RenameSong(mModel->GetCurrentPlaylist(), old, text, error))
                                        PlaylistPopups::ShowError(*this, error);
                                    return true;
                                });
    } else if (const auto* preset = dynamic_cast<const PresetsDetailComponent*>(GetRow(row))) {
        if (preset->GetPreset().isPlaceholder)
            return;
        // Copied for the same reason as a song's name: the answer must not read from a row that
        // may be gone.
        const PlaylistPresetInfo info = preset->GetPreset();
        PlaylistPopups::AskName(
            *this, "Rename " + IPlaylistController::GetPresetLabel(false), PlaylistPopups::kRenameGlyph, info.name,
            [this, alive, info](const std::string& text) {
                if (!alive.lock())
                    return true;
                std::string error;
                if (!mModel->RenamePreset(mModel->GetCurrentPlaylist(), info.name, info.uuid, text, error)) {
                    PlaylistPopups::ShowError(*this, error);
                } else if (mModel->GetCurrentItemUuid() == info.uuid) {
                    // The signal is sent only after a successful rename of the preset that is
                    // current; renaming another row does not concern its listeners.
                    mRenamePresetDone(text);
                }
                return true;
            });
    }
}

// Asks about the whole selection if the anchor is in it or there is none, and otherwise about the
// anchor row alone. With rows 2 and 3 selected, anchor 3 asks about 2 items and anchor 7 about 1.
bool PlaylistComponent::AskDeleteSelection()
{
    if (mModel == nullptr || mSelection.empty())
        return false;
    // Without an anchor (it was deselected) the question is about the selection.
    const bool whole = mAnchorRow < 0 || mSelection.count(mAnchorRow) != 0;
    const int32_t n = whole ? static_cast<int32_t>(mSelection.size()) : 1;
    const int32_t kind = whole ? mSelectionKind : KindOfRow(mAnchorRow);
    const std::string word =
        kind == kSongs ? mModel->GetSongLabel(n > 1) : IPlaylistController::GetPresetLabel(n > 1);
    const std::string message = "Are you sure you want to delete " + std::to_string(n) + " " + word + " ?\n";
    // The answer deletes the rows asked about, by identity: a song or a
    // preset selected meanwhile (a MIDI message, a host's program change) is
    // not among them, and another playlist shown meanwhile loses nothing.
    std::set<int32_t> targets = n > 1 || mAnchorRow < 0 ? mSelection : std::set<int32_t>{mAnchorRow};
    // Missing rows are removed before the first target is used to tell whether songs or presets
    // are meant.
    std::erase_if(targets, [this](int32_t r) { return GetRow(r) == nullptr; });
    const std::string playlist = mModel->GetCurrentPlaylist();
    const bool presets = !targets.empty() && KindOfRow(*targets.begin()) == kPresets;
    std::set<std::string> uuids;
    std::vector<std::string> songs;
    const auto& items = mModel->GetItems();
    // Presets are remembered by uuid and songs by name, since row numbers can shift before the
    // answer arrives.
    if (presets) {
        for (int32_t r : targets)
            if (r >= 0 && static_cast<size_t>(r) < items.size() && !items[static_cast<size_t>(r)].isSong)
                uuids.insert(items[static_cast<size_t>(r)].preset.uuid);
    } else {
        for (const PlaylistSong& song : mModel->GetSelectedSongs(targets))
            songs.push_back(song.name);
    }
    std::weak_ptr<bool> alive = mAlive;
    return PlaylistPopups::AskDelete(*this, message, [this, alive, playlist, presets, uuids, songs] {
        if (alive.lock() && mModel != nullptr && mModel->GetCurrentPlaylist() == playlist)
            DeleteAskedItems(presets, uuids, songs);
    });
}

// Turns the remembered uuids back into the row numbers valid now. If none of the presets is still
// listed, nothing is deleted and no reload takes place.
void PlaylistComponent::DeleteAskedItems(bool presets, const std::set<std::string>& uuids,
                                         const std::vector<std::string>& songs)
{
    if (presets) {
        std::set<int32_t> rows;
        const auto& items = mModel->GetItems();
        for (size_t r = 0; r < items.size(); ++r)
            if (!items[r].isSong && uuids.count(items[r].preset.uuid) != 0)
                rows.insert(static_cast<int32_t>(r));
        if (rows.empty())
            return;
        mModel->DeletePresets(rows);
    } else {
        if (songs.empty())
            return;
        mModel->DeleteSongs(mModel->GetCurrentPlaylist(), songs);
        // Runs after the songs are deleted, because rows lose their last reference only then.
        DeleteUnreferencedRows(*mModel);
    }
    mModel->ReloadIfListed();
}

// Deletes at once, without a question. A count above 1 or a missing anchor means the whole
// selection, otherwise just the anchor row: with 2 and 3 selected and anchor 3, a count of 1
// deletes only row 3.
void PlaylistComponent::DeleteItems(int32_t count)
{
    if (mModel == nullptr)
        return;
    std::set<int32_t> targets;
    if (count > 1 || mAnchorRow < 0)
        targets = mSelection;
    else
        targets = {mAnchorRow};
    std::erase_if(targets, [this](int32_t r) { return GetRow(r) == nullptr; });
    if (targets.empty())
        return;
    if (KindOfRow(*targets.begin()) == kPresets) {
        mModel->DeletePresets(targets);
    } else {
        std::vector<std::string> names;
        for (const PlaylistSong& song : mModel->GetSelectedSongs(targets))
            names.push_back(song.name);
        mModel->DeleteSongs(mModel->GetCurrentPlaylist(), names);
        DeleteUnreferencedRows(*mModel);
    }
    mModel->ReloadIfListed();
}

void PlaylistComponent::CopySelection()
{
    if (mModel == nullptr)
        return;
    // An anchor outside the selection comes from a right click on an unselected row, and then that
    // row alone is copied.
    if (mAnchorRow >= 0 && mSelection.count(mAnchorRow) == 0)
        mModel->CopyItems({mAnchorRow});
    else
        mModel->CopyItems(mSelection);
}

// Goes through the model's clipboard, so whatever was copied before is replaced. The copies are
// pasted at the topmost selected row, and the list is reloaded only if the paste succeeded.
void PlaylistComponent::Duplicate()
{
    if (mModel == nullptr || mSelection.empty())
        return;
    CopySelection();
    if (mModel->PasteCopiedElements(*mSelection.begin(), {}))
        mModel->ReloadIfListed();
}

void PlaylistComponent::PasteAt(int32_t index)
{
    // -1 is a real position, before the first row; only values below it mean there is no place to
    // paste.
    if (mModel == nullptr || index < -1)
        return;
    Later([this, index] {
        if (mModel->PasteCopiedElements(index, {}))
            mModel->ReloadIfListed();
    });
}

// ------------------------------------------------------------------ drag source

int PlaylistComponent::GetDraggedPresetCount()
{
    // The count is the clipboard's size because BeginRowDrag copies the dragged rows there. A drag
    // of songs reports 0, so it offers no presets to other targets.
    return mModel != nullptr && mSelectionKind == kPresets ? static_cast<int>(mModel->GetClipboard().size()) : 0;
}

std::string PlaylistComponent::GetFirstPresetPath()
{
    if (DraggedPresetCount() == 0 || mSelection.empty())
        return {};
    const auto& items = mModel->GetItems();
    // This is the topmost selected row, not necessarily the one under the mouse. A negative row
    // would turn into a huge size_t and fail the range test below.
    const auto row = static_cast<size_t>(*mSelection.begin());
    return row < items.size() ? items[row].preset.filePath : std::string();
}

std::vector<std::pair<PresetData, std::string>> PlaylistComponent::GetDraggedPresets()
{
    std::vector<std::pair<PresetData, std::string>> presets;
    if (mModel == nullptr || mSelectionKind != kPresets)
        return presets;
    const auto& items = mModel->GetItems();
    for (const int32_t row : mSelection) {
        if (row < 0 || static_cast<size_t>(row) >= items.size() || items[static_cast<size_t>(row)].isSong)
            continue;
        const std::string& path = items[static_cast<size_t>(row)].preset.filePath;
        PresetData data;
        // Files that cannot be read are logged and left out, so the result may be shorter than the
        // selection.
        if (PresetData::ReadPresetFile(path, data, 0))
            presets.emplace_back(std::move(data), path);
        else
            KLOG(kLogChannel, kLogError, "Preset ", path, " could not be read");
    }
    return presets;
}

void PlaylistComponent::BeginRowDrag()
{
    if (mModel == nullptr)
        return;
    // A new drag: presets a target prepared for the last one are stale.
    ClearDraggedPresets();
    // The dragged rows go to the clipboard and the playlist's name is kept, because another
    // playlist may be shown before the drop. DropRows compares the names to choose between moving
    // rows and pasting them.
    mModel->CopyItems(mSelection);
    mDragSourcePlaylist = mModel->GetCurrentPlaylist();
}

void PlaylistComponent::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const int32_t i = IndexOfRow(component);
    // Up to 6 pixels of movement is still treated as a click. Later drag events of the same
    // gesture stop at the check for an active drag.
    if (mModel == nullptr || i < 0 || e.getDistanceFromDragStart() <= 6)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr || container->isDragAndDropActive())
        return;
    // Dragging a selected row takes the whole selection along. An unselected row replaces the
    // selection first, or joins it with Ctrl or Cmd.
    if (mSelection.count(i) == 0) {
        if (!(e.mods.isCtrlDown() || e.mods.isCommandDown()))
            mSelection.clear();
        mSelection.insert(i);
        mAnchorRow = i;
        mSelectionKind = KindOfRow(i);
        UpdateItemStates();
    }
    BeginRowDrag();
    // The selected rows stacked in their order, under the mouse where the
    // clicked row was.
    int height = 0;
    int clickedTop = 0;
    for (const int32_t r : mSelection)
        if (Button* row = GetRow(r)) {
            if (r == i)
                clickedTop = height;
            height += row->getHeight();
        }
    // Both sides are at least 1 pixel, so the image is valid even when a row has no size yet.
    juce::Image image(juce::Image::ARGB, std::max(1, component->getWidth()), std::max(1, height), true);
    {
        // The inner scope ends the drawing context before the image's pixels are faded below.
        juce::Graphics g(image);
        int y = 0;
        for (const int32_t r : mSelection)
            if (Button* row = GetRow(r)) {
                g.drawImageAt(row->createComponentSnapshot(row->getLocalBounds()), 0, y);
                y += row->getHeight();
            }
    }
    image.multiplyAllAlphas(0.7f);
    // Keeps the clicked row where it was under the mouse. With rows 5 and 8 selected, each 30
    // high, dragging row 8 by a point 10 below its top gives a vertical offset of -(30 + 10) =
    // -40.
    const juce::Point<int> offset(-e.getMouseDownX(), -(clickedTop + e.getMouseDownY()));
    container->startDragging(juce::String(kDragDescription), this, juce::ScaledImage(image), false, &offset);
}

// ------------------------------------------------------------------ drop target

int32_t PlaylistComponent::GetIndexAtPosition(juce::Point<int> position, bool adjustForSongs) const
{
    // Finds the row to insert after: the upper half of a row means the one before it, the lower
    // half the row itself. With rows 30 high, y 40 gives 0 and y 50 gives 1. The upper half of row
    // 0 stays 0 for presets, while for songs the adjustment makes it -1, before everything.
    const int x = position.x;
    const int y = position.y;
    const Button* last = nullptr;
    int32_t lastIndex = -2;
    int previousBottom = 0;
    bool first = true;
    for (size_t r = 0; r < mRows.size(); ++r) {
        const Button& row = *mRows[r];
        if (!row.isVisible())
            continue;
        // Each row after the first starts where the previous visible one ended, so a gap between
        // them belongs to the lower row and the position does not flicker to -2.
        const int top = first ? row.getY() : previousBottom;
        first = false;
        const auto index = static_cast<int32_t>(r);
        if (y >= top && y < row.getBottom() && x >= row.getX() && x < row.getRight()) {
            int32_t result = y < row.getBounds().getCentreY() && index > 0 ? index - 1 : index;
            if (adjustForSongs && mSelectionKind == kSongs && y < row.getHeight() / 2)
                --result;
            return result;
        }
        previousBottom = row.getBottom();
        last = &row;
        lastIndex = index;
    }
    if (last == nullptr)
        return -2;
    // Anywhere below the last visible row means the end of the list, whatever the x position.
    if (y >= getHeight() || y >= last->getBottom())
        return lastIndex;
    return -2;
}

int32_t PlaylistComponent::GetDropIndex(juce::Point<int> position) const
{
    int32_t d = GetIndexAtPosition(position, true);
    if (d < -1)
        return -2;
    // The snapping to songs applies only while songs are dragged over the view. Presets may land
    // between any rows, and the last row is kept as it is because it means the end of the list.
    if (mSelectionKind != kSongs || !mDragOver || d == GetRowCount() - 1 || mModel == nullptr)
        return d;
    // Songs land between songs: at the nearer boundary of the song under d.
    const PlaylistSong song = mModel->GetSongOfItem(d);
    const auto& items = mModel->GetItems();
    // Finds the row that heads the song containing d, or the first song row when d belongs to
    // none.
    int32_t h = -1;
    for (size_t r = 0; r < items.size() && r < mRows.size(); ++r)
        if (items[r].isSong && (song.index < 0 || items[r].song.index == song.index)) {
            h = static_cast<int32_t>(r);
            break;
        }
    if (h < 0)
        return d;
    int32_t n = h;
    for (size_t r = static_cast<size_t>(h) + 1; r < items.size() && r < mRows.size(); ++r)
        if (items[r].isSong) {
            n = static_cast<int32_t>(r);
            break;
        }
    const int y = position.y;
    const int hTop = GetRow(h)->getY();
    const int nTop = GetRow(n)->getY();
    // Compares the distances to this song's top and the next one's. With tops at 120 for row 4 and
    // 270 for row 9, y 170 is nearer the first and gives 3, while y 220 gives 8. Either way the
    // position is the row just before a song.
    return nTop - y > y - hTop ? h - 1 : n - 1;
}

bool PlaylistComponent::isInterestedInDragSource(const SourceDetails& details)
{
    if (details.sourceComponent.get() == this)
        return true;
    // Other components must be able to hand over presets. Rows dragged from another component
    // under the same description are refused.
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr &&
           details.description.toString() != kDragDescription;
}

void PlaylistComponent::itemDragMove(const SourceDetails& details)
{
    // Must be set before GetDropIndex is called, which snaps to songs only while this is true.
    mDragOver = true;
    const juce::Point<int> position = details.localPosition;
    // Rows of this view that a drop target has already read give the
    // feedback of dragged presets.
    if (details.sourceComponent.get() == this && !mDraggedPresetsReady) {
        const int32_t d = GetDropIndex(position);
        if (d < -1)
            HideDraggingLine();
        else if (d == -1)
            ShowDraggingLine(0);
        else if (Button* row = GetRow(d))
            ShowDraggingLine(row->getBottom());
    } else if (dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr) {
        // For presets coming from elsewhere, the song they would fall into is highlighted as well
        // as the line being drawn.
        const int32_t r = GetIndexAtPosition(position, true);
        mDropHighlightRow = -1;
        if (mModel != nullptr && r >= 0) {
            const PlaylistSong song = mModel->GetSongOfItem(r);
            const auto& items = mModel->GetItems();
            for (size_t i = 0; i < items.size() && i < mRows.size(); ++i)
                if (items[i].isSong && items[i].song.index == song.index && song.index >= 0) {
                    mDropHighlightRow = static_cast<int32_t>(i);
                    break;
                }
        }
        UpdateItemStates();
        if (r < 0) {
            mDropHighlightRow = -1;
            HideDraggingLine();
        } else if (Button* next = GetRow(r + 1)) {
            // The line marks the gap after row r: the top of the next row, or the bottom of r when
            // it is the last.
            ShowDraggingLine(next->getY());
        } else if (Button* lastRow = GetRow(r)) {
            ShowDraggingLine(lastRow->getBottom());
        }
        repaint();
    }
    if (mZoomable != nullptr)
        if (juce::Component* content = mZoomable->GetViewport().getViewedComponent()) {
            // The scrolling works in the coordinates of the viewport's content, so the position is
            // converted from this view first.
            const juce::Point<int> p = content->getLocalPoint(this, position);
            mZoomable->AutoScrollAt(p.x, p.y, 20, 10);
        }
}

void PlaylistComponent::itemDragExit(const SourceDetails& details)
{
    (void)details;
    // Cleared before the states are updated, so that the update already draws the row without its
    // highlight.
    mDropHighlightRow = -1;
    UpdateItemStates();
    HideDraggingLine();
    mDragOver = false;
    repaint();
}

void PlaylistComponent::itemDropped(const SourceDetails& details)
{
    // Covers the whole drop, so changes reported by the model meanwhile do not make ShowItem
    // scroll the list.
    mDropInProgress = true;
    mItemDropped();
    if (details.sourceComponent.get() == this) {
        const int32_t d = GetDropIndex(details.localPosition);
        if (d >= -1)
            DropRows(d);
    } else if (auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get())) {
        DropPresets(details.localPosition, *source);
    }
    // JUCE does not call itemDragExit after a drop, so the clean-up is done here. It has to follow
    // the drop, since GetDropIndex still needs mDragOver to be true.
    itemDragExit(details);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDropInProgress = false;
}

void PlaylistComponent::DropRows(int32_t index)
{
    if (mModel == nullptr || index < -1)
        return;
    const std::string playlist = mModel->GetCurrentPlaylist();
    if (mSelectionKind == kPresets) {
        // If the view still shows the playlist the drag began in, the rows are moved within it.
        // Otherwise the clipboard filled at the start of the drag is pasted into the playlist
        // shown now.
        if (mDragSourcePlaylist == playlist) {
            std::vector<PlaylistItem> items = mModel->GetItems();
            mModel->OrderPresets(playlist, items, mModel->GetSelectedPresets(mSelection), index);
        } else {
            mModel->PasteCopiedElements(index, {});
        }
    } else if (mSelectionKind == kSongs) {
        // Songs are ordered by song index, not by row, so the row is translated into the song it
        // belongs to.
        const PlaylistSong target = mModel->GetSongOfItem(index);
        std::vector<PlaylistSong> songs = mModel->GetSongList();
        mModel->OrderSongs(playlist, songs, mModel->GetSelectedSongs(mSelection), target.index);
    }
    mModel->ReloadIfListed();
}

void PlaylistComponent::DropPresets(juce::Point<int> position, IPresetDragSource& source)
{
    if (mModel == nullptr || mModel->GetCurrentPlaylist().empty())
        return;
    // The position is settled before the presets are taken, so a drop on no valid place leaves
    // them with their source.
    const int32_t d = GetDropIndex(position);
    if (d < -1)
        return;
    const std::vector<PlaylistPresetEntry> presets = source.TakeDraggedPresets();
    if (presets.empty())
        return;
    const std::string playlist = mModel->GetCurrentPlaylist();
    // Done in two steps: the presets are added first, then that many items are moved from the end
    // of the list to the drop position. The count passed must therefore match the number just
    // added.
    mModel->AddPresets(presets, playlist, -1);
    mModel->MoveLastItems(playlist, static_cast<int32_t>(presets.size()), d);
}

}  // namespace Korvane::JuceKorvaneLib
