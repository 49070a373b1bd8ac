#pragma once
// The stage view of the current playlist: the panel shows one button per
// song and, in its live component, one button per preset of the song it
// shows; it follows the playlist's current item, steps through presets and
// songs by buttons, keys or slots, jumps to a song or preset in one click,
// offers the other playlists from a menu button, and publishes the shown
// song's name, the current preset's name and its comments as text signals.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/UserPresets/IPlaylistController.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistRows.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
class ZoomableComponent;
namespace DeclarativeUI {
class SShared;
}

// The look of the item buttons of both views.
struct PlaylistLiveItemAttributes
{
    uint32_t mActiveTextColour = 0;
    uint32_t mInactiveTextColour = 0;
    uint32_t mActiveBackgroundColour = 0;
    uint32_t mHoverColour = 0;
    int32_t mItemHeight = 60;
    int32_t mTextX = 0;

    // Each attribute present on the node (or its predefined style).
    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    void ApplyTo(Button& button, float scale) const;
};

class PlaylistLiveComponent : public DeclarativeUI::SmartComponent, public PlaylistLiveItemAttributes
{
public:
    explicit PlaylistLiveComponent(const std::string& name) : SmartComponent(name) {}
    ~PlaylistLiveComponent() override;

    // Buttons for the song's presets that have a name and a file.
    void SetSong(const std::string& name, int32_t songIndex, const std::vector<PlaylistPresetInfo>& presets);
    const std::vector<std::unique_ptr<PresetLiveComponent>>& GetPresetButtons() const { return mPresetButtons; }
    const std::string& GetSongName() const { return mSongName; }
    ZoomableComponent* GetContentViewport() const { return mContentViewport; }
    void SetBuildContext(DeclarativeUI::SShared* shared) { mShared = shared; }

    void InitAfterAllGUILoaded() override;
    void resized() override;

private:
    void FitHeight();

    std::string mSongName;
    std::vector<PlaylistPresetInfo> mPresets;
    std::vector<std::unique_ptr<PresetLiveComponent>> mPresetButtons;
    ZoomableComponent* mContentViewport = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
};

class PlaylistLivePanel : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IPlaylistController::IView,
                          public PlaylistLiveItemAttributes
{
public:
    enum { kMenuFirstId = 1 };

    // Throws std::runtime_error when the manager has no browser controller.
    PlaylistLivePanel(const std::string& name, IPresetManager* manager);
    ~PlaylistLivePanel() override;

    // ---- IPlaylistController::IView ----
    void PlaylistReloaded() override { RebuildSongs(); }
    void CurrentItemChanged(int32_t index) override;
    void ShowItem(int32_t index) override;
    void SelectedItemChanged(int32_t index) override;
    bool IsOpen() const override { return isShowing(); }

    void RebuildSongs();
    // Shows the song; with `follow`, loads its first preset unless it holds
    // the current item.
    void ShowSong(int32_t index, bool follow);
    void PreviousPreset();
    // (song, preset) of a row; (-1, -1) for a song row or an invalid row.
    std::pair<int32_t, int32_t> GetItemPosition(int32_t index) const;
    // The playlists menu of the menu button; the chosen playlist opens.
    void ShowPlaylistChoice();
    void ChoosePlaylist(int32_t menuId);

    int32_t GetShownSong() const { return mShownSong; }
    const std::vector<std::unique_ptr<PlaylistLiveItem>>& GetSongButtons() const { return mSongButtons; }
    PlaylistLiveComponent* GetLiveComponent() const { return mLiveComponent; }
    IPlaylistController* GetModel() const { return mModel; }
    void SetBuildContext(DeclarativeUI::SShared* shared) { mShared = shared; }

    void InitAfterAllGUILoaded() override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

private:
    void ListenToPresetButtons(bool listen);
    void Later(std::function<void()> call);

    IPlaylistController* mModel = nullptr;
    IPresetManager* mManager = nullptr;
    ZoomableComponent* mSongViewport = nullptr;
    DeclarativeUI::SmartComponent* mMenuButton = nullptr;
    PlaylistLiveComponent* mLiveComponent = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    int32_t mShownSong = 0;
    bool mSongChanged = false;
    bool mRebuilding = false;
    std::vector<std::unique_ptr<PlaylistLiveItem>> mSongButtons;
    boost::signals2::signal<void(const std::string&)> mSongNameChanged;
    boost::signals2::signal<void(const std::string&)> mPresetNameChanged;
    boost::signals2::signal<void(const std::string&)> mPresetCommentsChanged;
    boost::signals2::signal<void(const std::string&)> mSongPresetNameChanged;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
