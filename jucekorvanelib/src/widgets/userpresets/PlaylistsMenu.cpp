/*
 * Shows the model's playlists as rows and turns clicks, menu choices and drags into calls on the
 * model, which holds the playlists and the current one. Row indices double as positions in the
 * model's list, so rows are built in the model's order. Renaming, duplicating, deleting and
 * exporting finish in callbacks that check mAlive before they touch the menu. A preset drag stores
 * its target row while it moves; the timer opens that row, and the drop reads it before the state
 * is cleared.
 */
#include "jucekorvanelib/widgets/userpresets/PlaylistsMenu.h"

#include <cmath>
#include <utility>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/graphics/TextDrawable.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistComponent.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistPopups.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistRows.h"

namespace Korvane::JuceKorvaneLib {

PlaylistsMenu::PlaylistsMenu(const std::string& name, IPresetManager* manager, IPlaylistController* model)
    : UserPresetsViewBase(name), mModel(model), mManager(manager)
{
    RegisterSignal<void()>("OpenPlaylistsView", &mOpenPlaylistsView);
    RegisterSignal<void()>("OpenAllSoundsView", &mOpenAllSoundsView);
    RegisterSlot<void()>("ExitPlaylists", [this] {
        if (mModel == nullptr)
            return;
        // The flag falls at once, while the refresh is posted to run after the current event. By
        // then this menu may be destroyed, hence the weak pointer, and the model may hold another
        // menu or none, so the menu is asked for again.
        mModel->SetKeepCurrentPlaylist(false);
        std::weak_ptr<bool> alive = mAlive;
        juce::MessageManager::callAsync([this, alive] {
            if (alive.lock() && mModel->GetPlaylistsMenu() != nullptr)
                mModel->GetPlaylistsMenu()->Refresh(false);
        });
    });
    RegisterSlot<void()>("RenameCurrentPlaylist", [this] {
        if (mModel != nullptr)
            AskRename(mModel->GetCurrentPlaylist());
    });
    RegisterSlot<void()>("DeleteCurrentPlaylist", [this] {
        if (mModel != nullptr)
            AskDelete(mModel->GetCurrentPlaylist());
    });
    RegisterSlot<void()>("ExportCurrentPlaylist", [this] {
        if (mModel != nullptr)
            Export(mModel->GetCurrentPlaylist());
    });
    // Clears what a drag leaves behind, the insertion line and the target row, for a drag that
    // ends without a drop on this menu.
    RegisterSlot<void()>("DragEnded", [this] {
        HideDraggingLine();
        ClearDropState();
        UpdateItemStates();
    });
    if (mModel != nullptr) {
        mModel->SetPlaylistsMenu(this);
        // A playlist that is already open when the menu is created opens the playlists view. The
        // flag set here also makes InitAfterAllGUILoaded open the view and select the item again
        // once the GUI is loaded.
        if (!mModel->GetCurrentPlaylist().empty()) {
            OpenPlaylistsView();
            mModel->SetKeepCurrentPlaylist(true);
        }
        mModel->RefreshPlaylists();
    }
}

PlaylistsMenu::~PlaylistsMenu()
{
    StopTicking();
    // Another menu may have registered with the model in the meantime; its registration must stay,
    // so only the menu's own is removed.
    if (mModel != nullptr && mModel->GetPlaylistsMenu() == this)
        mModel->SetPlaylistsMenu(nullptr);
}

// The two flags tell whether their row numbers mean anything, so each number is reset together
// with its flag. The stored drag source is left as it is.
void PlaylistsMenu::ClearDropState()
{
    mDropRow = -1;
    mDropActive = false;
    mOpenedRow = -1;
    mOpened = false;
}

// ------------------------------------------------------------------ rows

void PlaylistsMenu::Refresh(bool rebuild)
{
    // Without a rebuild only the layout and row states are renewed. A rebuild also drops the
    // forced highlight, because it is a row number and could point to a different playlist
    // afterwards.
    if (rebuild) {
        ClearItems();
        mHighlightedRow = -1;
        if (mModel != nullptr)
            for (const PlaylistEntry& entry : mModel->GetPlaylists()) {
                // The row count before the insertion serves as the suffix, so the names run
                // _Item_0, _Item_1 and so on.
                auto* row = new PlaylistDetailComponent(GetName() + "_Item_" + std::to_string(mRows.size()), entry);
                if (mRowFont)
                    row->GetTextDrawable().SetFont(*mRowFont);
                AddItem(row);
            }
    }
    UpdateChildrenBounds();
}

// The row set here outranks both the drop target and the current playlist in IsItemHighlighted; a
// negative row gives the highlight back to them.
void PlaylistsMenu::SetHighlightedItem(int32_t row)
{
    if (row == mHighlightedRow)
        return;
    mHighlightedRow = row;
    UpdateItemStates();
}

// Stacks the visible rows from the top and fits the menu's height to them. Item height 24 and
// spacing 4 at scale 1.5 give 36 and 6, so three rows sit at 0, 42 and 84 and the menu is 120
// high, with no spacing after the last row.
void PlaylistsMenu::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const float s = GetScaleFactor();
    const int h = static_cast<int>(static_cast<float>(mItemHeight) * s);
    const int spacing = static_cast<int>(mItemSpacing * s);
    const juce::Font font = GetTextDrawable().GetFont();
    int y = 0;
    for (size_t i = 0; i < mRows.size(); ++i) {
        Button& row = *mRows[i];
        if (!row.isVisible())
            continue;
        // Rows follow the menu's own font on each layout. A font given through SetRowFont is put
        // on a row only when Refresh builds it, so changing it later needs a rebuild.
        if (!mRowFont)
            row.GetTextDrawable().SetFont(font);
        row.setBounds(0, y, getWidth(), h);
        ApplyRowInset(row);
        y += h;
        if (i + 1 < mRows.size())
            y += spacing;
    }
    // An empty list keeps the height of one row. The size is set only when it is positive and
    // differs from the present one, so a layout that changes nothing causes no resize.
    const int height = std::max(y, h);
    if (height > 0 && height != getHeight())
        setSize(getWidth(), height);
    UpdateItemStates();
    repaint();
}

void PlaylistsMenu::InitAfterAllGUILoaded()
{
    UserPresetsViewBase::InitAfterAllGUILoaded();
    setVisible(true);
    if (mModel == nullptr)
        return;
    Refresh(true);
    if (mModel->GetKeepCurrentPlaylist()) {
        mOpenPlaylistsView();
        mModel->SelectItem(mModel->GetSelectedItem(), false);
    }
}

// The first case that applies decides alone: the forced highlight, then the target of a preset
// drag, then the current playlist. The current playlist is matched by name and shows only while
// the model keeps it open.
bool PlaylistsMenu::IsItemHighlighted(int32_t row) const
{
    if (mHighlightedRow >= 0)
        return row == mHighlightedRow;
    if (mDropActive)
        return row == mDropRow;
    if (mModel != nullptr && mModel->GetKeepCurrentPlaylist() && !mModel->GetCurrentPlaylist().empty())
        return mModel->GetPlaylist(row).name == mModel->GetCurrentPlaylist();
    return false;
}

// The model is given the playlist's name, not the row. An entry with an empty name opens nothing,
// but the layout and row states are renewed in either case.
void PlaylistsMenu::ActivateItem(int32_t row)
{
    if (mModel != nullptr) {
        const PlaylistEntry entry = mModel->GetPlaylist(row);
        if (!entry.name.empty())
            mModel->SetCurrentPlaylist(entry.name);
    }
    UpdateChildrenBounds();
}

void PlaylistsMenu::SelectPlaylistAt(int32_t index)
{
    if (mModel == nullptr)
        return;
    if (index < 0 || static_cast<size_t>(index) >= mModel->GetPlaylists().size()) {
        KLOG("playlists", kLogError, "[PlaylistsMenu] no playlist at position ", index);
        return;
    }
    // A forced highlight would hide the newly opened playlist in IsItemHighlighted, so it is
    // withdrawn before the playlist is opened.
    mHighlightedRow = -1;
    ActivateItem(index);
    UpdateItemStates();
    mModel->OnPlaylistsMenuClicked();
}

// A right click only offers the menu and leaves the current playlist alone. A button release that
// ends a drag opens nothing, so reordering rows doesn't switch playlists. The model hears of the
// click in each of these cases.
void PlaylistsMenu::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const int32_t index = IndexOfRow(component);
    mHighlightedRow = -1;
    if (e.mods.isPopupMenu()) {
        ShowItemMenu(component);
        if (component != nullptr && index >= 0)
            component->mouseExit(e);
    } else if (!e.mouseWasDraggedSinceMouseDown()) {
        ActivateItem(index);
    }
    UpdateItemStates();
    if (mModel != nullptr)
        mModel->OnPlaylistsMenuClicked();
}

// ------------------------------------------------------------------ menu and flows

void PlaylistsMenu::ShowItemMenu(DeclarativeUI::SmartComponent* component)
{
    const auto* row = dynamic_cast<const PlaylistDetailComponent*>(component);
    if (row == nullptr || mModel == nullptr)
        return;
    // The name is copied before the menu runs, and the flows work with it instead of the row,
    // which a rebuild replaces.
    const std::string name = row->GetEntry().name;
    juce::PopupMenu menu;
    // Flows that need a popup the GUI description lacks are not offered.
    if (GetTextInputPopup() != nullptr) {
        menu.addItem(kRename, "Rename");
        menu.addItem(kDuplicate, "Duplicate");
    }
    if (GetMessagePopup() != nullptr)
        menu.addItem(kDelete, "Delete");
    if (CanExport())
        menu.addItem(kExport, "Export");
    // The model may add entries of its own. The ids 1 to 4 are taken by the entries above, and a
    // result outside them reaches the default case, which only renews the row states.
    mModel->ExtendPlaylistMenu(menu, *this, name);
    switch (DeclarativeUI::RunPopupMenu(menu)) {
    case kRename: AskRename(name); break;
    case kDuplicate: AskDuplicate(name); break;
    case kDelete: AskDelete(name); break;
    case kExport: Export(name); break;
    default: UpdateItemStates(); break;
    }
}

// True means that the question was asked, not that the playlist was renamed: the answer arrives
// later in the callback. The old name is captured by value because it must last until then.
bool PlaylistsMenu::AskRename(const std::string& playlist)
{
    if (mModel == nullptr || playlist.empty())
        return false;
    std::weak_ptr<bool> alive = mAlive;
    return PlaylistPopups::AskName(*this, "Rename " + mModel->GetPlaylistLabel(false), PlaylistPopups::kRenameGlyph,
                                   playlist, [this, alive, playlist](const std::string& text) {
                                       // An unchanged name closes the popup without calling the
                                       // model. The popup also closes when the rename fails;
                                       // RenamePlaylist reports that in the message popup.
                                       if (alive.lock() && text != playlist)
                                           RenamePlaylist(playlist, text);
                                       return true;
                                   });
}

// The model decides whether the new name is acceptable and supplies the text of the error.
void PlaylistsMenu::RenamePlaylist(const std::string& oldName, const std::string& newName)
{
    std::string error;
    if (mModel != nullptr && !mModel->RenamePlaylist(oldName, newName, error))
        PlaylistPopups::ShowError(*this, error);
}

// Works like AskRename, except that an unchanged name is passed on too, so it is the model that
// accepts or refuses it.
bool PlaylistsMenu::AskDuplicate(const std::string& playlist)
{
    if (mModel == nullptr || playlist.empty())
        return false;
    std::weak_ptr<bool> alive = mAlive;
    return PlaylistPopups::AskName(*this, "Duplicate " + mModel->GetPlaylistLabel(false),
                                   PlaylistPopups::kRenameGlyph, playlist,
                                   [this, alive, playlist](const std::string& text) {
                                       // With the menu gone there is nothing to duplicate through,
                                       // but the answer is still true so that the popup closes.
                                       if (!alive.lock())
                                           return true;
                                       std::string error;
                                       if (!mModel->DuplicatePlaylist(playlist, text, error))
                                           PlaylistPopups::ShowError(*this, error);
                                       return true;
                                   });
}

bool PlaylistsMenu::AskDelete(const std::string& playlist)
{
    if (mModel == nullptr || playlist.empty())
        return false;
    std::weak_ptr<bool> alive = mAlive;
    return PlaylistPopups::AskDelete(*this, "Are you sure you want to delete " + playlist + " ?",
                                     [this, alive, playlist] {
                                         if (alive.lock())
                                             DeletePlaylist(playlist);
                                     });
}

void PlaylistsMenu::DeletePlaylist(const std::string& name)
{
    if (mModel == nullptr)
        return;
    // The current name is read before the deletion, since the model may change it while deleting.
    // Only the loss of the open playlist sends the user back to all sounds; deleting another one
    // leaves the view as it is.
    const std::string current = mModel->GetCurrentPlaylist();
    mModel->DeletePlaylist(name);
    if (name == current)
        mOpenAllSoundsView();
}

void PlaylistsMenu::Export(const std::string& playlist)
{
    if (mModel == nullptr || playlist.empty())
        return;
    const std::string label = mModel->GetPlaylistLabel(false);
    MessagePopup* popup = GetMessagePopup();
    if (popup != nullptr) {
        // The popup stays up while the file chooser is open. Its only configured button is hidden
        // and answers false, so the user can't dismiss it, and the chooser's callback has to close
        // it or turn it into an error message. Exporting also works without a message popup.
        popup->Reset(IMessagePopup::Info);
        popup->SetTitleText("Export " + label);
        popup->SetMessageText("Exporting, please wait . . .");
        popup->SetupButton(0, "Please wait", [] { return false; }, false);
        // the waiting popup offers no way to close it
        if (popup->mButtons[0].button != nullptr)
            popup->mButtons[0].button->setVisible(false);
        popup->ShowPopup();
    }
    // The chooser starts in the user's documents folder with the playlist's name as the proposed
    // file name.
    const std::string start =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile(playlist).getFullPathName()
            .toStdString();
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                      juce::FileBrowserComponent::warnAboutOverwriting;
    std::weak_ptr<bool> alive = mAlive;
    LaunchFileChooser({"Export " + label + " " + playlist, "*" + mModel->GetPlaylistExtension(), start}, flags,
                      [this, alive, playlist](const std::vector<std::string>& chosen) {
                          if (!alive.lock())
                              return;
                          MessagePopup* shown = GetMessagePopup();
                          // An empty choice means that the chooser was cancelled: the test stops
                          // there, nothing is exported and the popup just closes. The same branch
                          // closes it after a successful export.
                          if (chosen.empty() || mModel->Export(playlist, chosen.front(), playlist)) {
                              if (shown != nullptr)
                                  shown->CloseComponent();
                              return;
                          }
                          if (shown != nullptr) {
                              // The waiting popup is reset before it is reused, which replaces its
                              // waiting text with the error.
                              shown->Reset(IMessagePopup::Error);
                              shown->SetMessageText("An error occurred while exporting the bank.");
                              shown->ShowPopup();
                          }
                      });
}

// ------------------------------------------------------------------ dragging rows

void PlaylistsMenu::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    // Movement under 7 pixels starts no drag, so an unsteady click doesn't pick up a row.
    if (static_cast<int>(std::lround(e.getDistanceFromDragStart())) < 7)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // Mouse drag events keep coming while a drag runs; only the first one past the threshold may
    // start it.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    const int32_t index = IndexOfRow(component);
    if (index < 0)
        return;
    mSelection = {index};
    // itemDropped reads the anchor row to learn which playlist is being moved.
    mAnchorRow = index;
    UpdateItemStates();
    juce::Image image = component->createComponentSnapshot(component->getLocalBounds());
    image.multiplyAllAlphas(0.7f);
    // The negative mouse-down position keeps the image where it was grabbed: a row taken at (30,
    // 10) is drawn 30 pixels left of and 10 above the cursor.
    const juce::Point<int> offset(-e.getMouseDownX(), -e.getMouseDownY());
    container->startDragging(juce::String(kDragDescription), this, juce::ScaledImage(image), false, &offset);
}

// Answers the row after which a drop lands, split at the middle of each row. With rows at 0 to 36
// and 42 to 78, y = 10 gives -1, y = 38 gives 0 and y = 65 gives 1. Below the last visible row the
// answer is that row; a position beside the rows gives -2, as does a list without visible rows.
int32_t PlaylistsMenu::GetDropIndex(juce::Point<int> position) const
{
    const Button* last = nullptr;
    int32_t lastIndex = -2;
    int previousBottom = 0;
    bool first = true;
    for (size_t r = 0; r < mRows.size(); ++r) {
        const Button& row = *mRows[r];
        if (!row.isVisible())
            continue;
        // A row's range starts at the bottom of the visible row above it, so the spacing belongs
        // to the lower row and leaves no dead strip between them.
        const int top = first ? row.getY() : previousBottom;
        first = false;
        const auto index = static_cast<int32_t>(r);
        if (position.y >= top && position.y < row.getBottom() && position.x >= row.getX() &&
            position.x < row.getRight())
            return position.y < row.getBounds().getCentreY() ? index - 1 : index;
        previousBottom = row.getBottom();
        last = &row;
        lastIndex = index;
    }
    if (last == nullptr)
        return -2;
    if (position.y >= getHeight() || position.y >= last->getBottom())
        return lastIndex;
    return -2;
}

// ------------------------------------------------------------------ drop target

bool PlaylistsMenu::isInterestedInDragSource(const SourceDetails& details)
{
    // The menu's own drag reorders playlists. Any other source has to offer presets and have at
    // least one in hand; a source component that no longer exists fails the cast and is refused.
    if (details.sourceComponent.get() == this)
        return true;
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    return source != nullptr && source->DraggedPresetCount() > 0;
}

void PlaylistsMenu::itemDragEnter(const SourceDetails& details)
{
    (void)details;
    mDropRow = -1;
    mDropActive = false;
    UpdateItemStates();
}

void PlaylistsMenu::PresetDragMovedTo(juce::Point<int> position, IPresetDragSource* source,
                                      juce::Component* sourceComponent)
{
    // Only a position inside a row counts here. Unlike in GetDropIndex, the spacing between rows
    // hits nothing, which cancels the wait and the target.
    int32_t hit = -1;
    for (size_t r = 0; r < mRows.size(); ++r)
        if (dynamic_cast<PlaylistDetailComponent*>(mRows[r].get()) != nullptr &&
            mRows[r]->getBounds().contains(position)) {
            hit = static_cast<int32_t>(r);
            break;
        }
    if (hit < 0) {
        StopTicking();
        mDropRow = -1;
        mDropActive = false;
        UpdateItemStates();
        return;
    }
    // The row this drag already opened stays; any other move over a row
    // starts the wait again, so a row opens once the mouse rests on it.
    if (mOpened && hit == mOpenedRow)
        return;
    mDropRow = hit;
    mDropActive = true;
    UpdateItemStates();
    // The source is kept because OnTick has no drag details, and itemDropped takes the presets
    // from it.
    mDragSource = source;
    mDragSourceComponent = sourceComponent;
    StartTicking(kHoverOpenMs);
    if (sourceComponent != nullptr)
        sourceComponent->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void PlaylistsMenu::itemDragMove(const SourceDetails& details)
{
    juce::Component* sourceComponent = details.sourceComponent.get();
    if (sourceComponent == this) {
        // Draws the insertion line where the row would land: under the row with this index, or at
        // the top when the index is negative.
        const int32_t d = GetDropIndex(details.localPosition);
        if (d >= GetRowCount())
            HideDraggingLine();
        else if (d < 0)
            ShowDraggingLine(0);
        else if (Button* row = GetRow(d))
            ShowDraggingLine(row->getBottom());
        return;
    }
    PresetDragMovedTo(details.localPosition, dynamic_cast<IPresetDragSource*>(sourceComponent), sourceComponent);
}

void PlaylistsMenu::OnTick()
{
    // The timer repeats, so it is stopped first to make each wait fire once. Recording the opened
    // row then keeps further moves over that row from starting another wait.
    StopTicking();
    if (mDropActive && mDragSource != nullptr) {
        mOpenedRow = mDropRow;
        mOpened = true;
        ActivateItem(mDropRow);
    }
}

void PlaylistsMenu::itemDragExit(const SourceDetails& details)
{
    (void)details;
    StopTicking();
    // The component is held by a SafePointer, which turns null if it is deleted during the drag.
    if (mDragSourceComponent != nullptr)
        mDragSourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    HideDraggingLine();
    ClearDropState();
    UpdateItemStates();
}

void PlaylistsMenu::itemDropped(const SourceDetails& details)
{
    // A wait still pending must not open a playlist after the drop. The opened row is forgotten
    // here as well, but the target row and its flag are needed until the presets are delivered.
    StopTicking();
    juce::Component* sourceComponent = details.sourceComponent.get();
    if (sourceComponent != nullptr)
        sourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    mOpenedRow = -1;
    mOpened = false;
    if (mModel == nullptr) {
        ClearDropState();
        return;
    }
    if (sourceComponent == this) {
        HideDraggingLine();
        // Passes the dragged row and the row it should follow: dropping row 2 above the first row
        // sends 2 and -1.
        mModel->MovePlaylist(mAnchorRow, GetDropIndex(details.localPosition));
    } else if (mDropActive && mDragSource != nullptr) {
        const bool onRow = dynamic_cast<PlaylistDetailComponent*>(GetRow(mDropRow)) != nullptr;
        const PlaylistEntry target = mModel->GetPlaylist(mDropRow);
        // The drag description tells the two kinds of preset drag apart. Elements from the
        // playlist editor are pasted from the model's copy, which is refused while the layout is
        // fixed; result-list presets are taken from the drag source.
        if (dynamic_cast<PlaylistComponent*>(sourceComponent) != nullptr &&
            details.description.toString() == PlaylistComponent::kDragDescription && !mModel->IsLayoutFixed()) {
            std::vector<PlaylistSong> songs;
            mModel->GetSongs(target.name, songs);
            // A playlist without songs gets one before anything is pasted into it. If that fails
            // the error is shown.
            if (songs.empty()) {
                std::string song = mModel->GetNextSongName();
                std::string error;
                if (!mModel->AddSong(target.name, song, error, true))
                    PlaylistPopups::ShowError(*this, error);
            }
            if (onRow) {
                mModel->PasteCopiedElements(-2, target.name);
                if (target.name == mModel->GetCurrentPlaylist())
                    mModel->MarkPlaylistChanged(target.name);
            }
        } else if (details.description.toString() == "ROW_PRESET_DRAG" && onRow) {
            // The presets are taken once and the list serves both the usage events and the model.
            // Without a preset manager only the events are left out.
            const std::vector<PlaylistPresetEntry> presets = mDragSource->TakeDraggedPresets();
            if (mManager != nullptr)
                for (const PlaylistPresetEntry& preset : presets)
                    mManager->AddUsageEvent("Preset", "DropInPlaylist", preset.first.mId.ToJson(), 1);
            mModel->AddPresets(presets, target.name, -1);
        }
        mDropRow = -1;
        mDropActive = false;
    }
    UpdateItemStates();
}

}  // namespace Korvane::JuceKorvaneLib
