#pragma once
// The list of the instrument's playlists beside the preset browser: a click
// opens a playlist, a right click offers rename, duplicate, delete and
// export, dragging a row reorders the playlists, and presets dragged from
// the result lists or the playlist editor join the playlist of the row they
// are dropped on. A dragged preset held over a row for 400 ms opens that
// playlist (the wait runs on the action clock).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ClockedTimer.h"
#include "jucekorvanelib/UserPresets/IPlaylistController.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsViewBase.h"

namespace Korvane::JuceKorvaneLib {

class IPresetDragSource;
class IPresetManager;

class PlaylistsMenu : public IPlaylistsMenu, public UserPresetsViewBase, public DeclarativeUI::ClockedTimer
{
public:
    static constexpr const char* kDragDescription = "DRAG_PLAYLISTS_IN_MENU";
    static constexpr int kHoverOpenMs = 400;
    enum MenuId { kRename = 1, kDuplicate = 2, kDelete = 3, kExport = 4 };

    // `model` may be null: the menu then stays empty and its slots do nothing.
    PlaylistsMenu(const std::string& name, IPresetManager* manager, IPlaylistController* model);
    ~PlaylistsMenu() override;

    // ---- IPlaylistsMenu ----
    void Refresh(bool rebuild) override;
    void SetHighlightedItem(int32_t row) override;
    void OpenPlaylistsView() override { mOpenPlaylistsView(); }

    // Opens the playlist at that place of the list, as a click on its row
    // does; a place past the last playlist opens nothing (logged).
    void SelectPlaylistAt(int32_t index);
    virtual bool CanExport() const { return true; }
    virtual void DeletePlaylist(const std::string& name);
    virtual void RenamePlaylist(const std::string& oldName, const std::string& newName);

    // The font of the rows' text (none: the rows keep their own).
    void SetRowFont(std::optional<juce::Font> font) { mRowFont = std::move(font); }
    // The row after which a dragged row lands: -1 before the first, -2
    // without rows.
    int32_t GetDropIndex(juce::Point<int> position) const;
    // The text-input and message flows of a row's menu (false without the
    // popup they need).
    bool AskRename(const std::string& playlist);
    bool AskDuplicate(const std::string& playlist);
    bool AskDelete(const std::string& playlist);
    void Export(const std::string& playlist);
    IPlaylistController* GetModel() const { return mModel; }
    int32_t GetHighlightedRow() const { return mHighlightedRow; }
    std::optional<int32_t> GetDropRow() const { return mDropActive ? std::optional<int32_t>(mDropRow) : std::nullopt; }
    std::optional<int32_t> GetOpenedRow() const { return mOpened ? std::optional<int32_t>(mOpenedRow) : std::nullopt; }
    // A drag of presets from `source` is over `position` (the hover
    // handling of a drag move, also for tests).
    void PresetDragMovedTo(juce::Point<int> position, IPresetDragSource* source, juce::Component* sourceComponent);

    // ---- UserPresetsViewBase and SmartComponent ----
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool IsItemHighlighted(int32_t row) const override;
    void ActivateItem(int32_t row) override;
    void ShowItemMenu(DeclarativeUI::SmartComponent* row) override;
    bool IsOpen() const { return isShowing(); }

    // ---- ISmartComponentListener (the rows) ----
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    // ---- juce::DragAndDropTarget ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

protected:
    void OnTick() override;

private:
    void ClearDropState();

    IPlaylistController* mModel = nullptr;
    IPresetManager* mManager = nullptr;
    std::optional<juce::Font> mRowFont;
    int32_t mDropRow = -1;
    bool mDropActive = false;
    int32_t mOpenedRow = -1;
    bool mOpened = false;
    int32_t mHighlightedRow = -1;
    IPresetDragSource* mDragSource = nullptr;
    juce::Component::SafePointer<juce::Component> mDragSourceComponent;
    boost::signals2::signal<void()> mOpenPlaylistsView;
    boost::signals2::signal<void()> mOpenAllSoundsView;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
