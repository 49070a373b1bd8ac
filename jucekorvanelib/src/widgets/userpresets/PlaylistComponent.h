#pragma once
// The playlist editor: the rows of the current playlist (a song row, then
// its preset rows, then the next song...) in which the user selects, loads a
// preset by a click, moves rows by drag and drop, drops presets from the
// result lists, creates, renames and deletes songs, renames, copies, pastes,
// duplicates and deletes preset items, and opens the playlist's menu. Its
// preset rows can be dragged onto other targets. Without the GUI's name and
// info labels it skips their update; without the text-input or the message
// popup it offers none of the actions that need them.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/UserPresets/PlaylistController.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsViewBase.h"

namespace Korvane::JuceKorvaneLib {

class ZoomableComponent;

class PlaylistComponent : public UserPresetsViewBase, public IPlaylistController::IView, public IPresetDragSource
{
public:
    static constexpr const char* kDragDescription = "DRAG_PRESETS_FROM_PLAYLISTS";
    // Menu ids of a row's menu and of the playlist menu.
    enum ItemMenuId { kCopy = 1, kRename = 2, kPaste = 3, kDelete = 4, kDuplicate = 5 };
    enum PlaylistMenuId { kRenamePlaylist = 1, kSavePlaylistAs = 2, kExportPlaylist = 3, kDeletePlaylist = 4 };
    enum SelectionKind { kNothing = 0, kPresets = 1, kSongs = 2 };

    // `model` may be null: the view then shows nothing.
    PlaylistComponent(const std::string& name, PlaylistController* model);
    ~PlaylistComponent() override;

    // ---- IPlaylistController::IView ----
    void PlaylistReloaded() override { RebuildItems(); }
    void CurrentItemChanged(int32_t index) override;
    void ShowItem(int32_t index) override;
    void SelectedItemChanged(int32_t index) override;
    bool IsOpen() const override { return isShowing(); }

    // ---- IPresetDragSource ----
    std::string GetFirstPresetPath() override;
    std::vector<std::pair<PresetData, std::string>> GetDraggedPresets() override;
    int GetDraggedPresetCount() override;

    // ---- UserPresetsViewBase and SmartComponent ----
    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded() override;
    void resized() override;
    void UpdateItemStates() override;
    bool IsItemHighlighted(int32_t row) const override;
    void ActivateItem(int32_t row) override;
    void ShowItemMenu(DeclarativeUI::SmartComponent* row) override;

    virtual void RebuildItems();
    virtual void ShowPlaylistMenu();
    // The row a drag at `position` (view coordinates) points at: the row
    // after which a drop lands, -1 before the first, -2 outside the rows.
    virtual int32_t GetIndexAtPosition(juce::Point<int> position, bool adjustForSongs) const;
    int32_t GetDropIndex(juce::Point<int> position) const;
    virtual void DropRows(int32_t index);
    virtual void DropPresets(juce::Point<int> position, IPresetDragSource& source);
    virtual void PasteAt(int32_t index);
    virtual void DeleteItems(int32_t count);

    // A click on row `index` with the modifiers of the event; `moved` says
    // the mouse moved since it went down.
    void HandleRowClick(int32_t index, bool shift, bool ctrl, bool right, bool moved);
    // The delete question for the selection (or the anchor alone); false
    // when nothing is selected or there is no message popup.
    bool AskDeleteSelection();
    // Deletes the preset rows of these item ids, or these songs, of the
    // current playlist.
    void DeleteAskedItems(bool presets, const std::set<std::string>& uuids, const std::vector<std::string>& songs);
    // The start of a drag of the selected rows: they go to the clipboard and
    // the current playlist is their source.
    void BeginRowDrag();
    void CopySelection();
    void Duplicate();

    int32_t GetSelectionKind() const { return mSelectionKind; }
    int32_t GetDropHighlightRow() const { return mDropHighlightRow; }
    PlaylistController* GetModel() const { return mModel; }
    ZoomableComponent* GetZoomable() const { return mZoomable; }

    // ---- ISmartComponentListener (the rows) ----
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    // ---- juce::DragAndDropTarget ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override { (void)details; }
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

private:
    bool IsSongRow(int32_t row) const;
    int32_t KindOfRow(int32_t row) const;
    void RenameRow(int32_t row);
    void AskNewSong();
    void AskSavePlaylistAs();
    void LayoutRows();
    // Runs later on the message thread, while the view lives.
    void Later(std::function<void()> call);

    PlaylistController* mModel = nullptr;
    ZoomableComponent* mZoomable = nullptr;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    DeclarativeUI::SmartComponent* mInfoLabel = nullptr;
    int32_t mSelectionKind = kNothing;
    std::string mDragSourcePlaylist;
    boost::signals2::signal<void()> mItemDropped;
    boost::signals2::signal<void(const std::string&)> mRenamePresetDone;
    boost::signals2::signal<void()> mRenamePlaylist;
    boost::signals2::signal<void()> mDeletePlaylist;
    boost::signals2::signal<void()> mExportPlaylist;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
