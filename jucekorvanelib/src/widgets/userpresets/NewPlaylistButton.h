#pragma once
// The button that makes a new playlist of the instrument: a click makes an
// empty one (with its first song), the slot "NewPlaylistFromToolbar" one
// with the presets selected in the browser's result list (or the current
// preset), and presets dropped on it become the content of a new one. The
// user names it first, in the text-input popup, from the first free default
// name.
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/UserPresets/IPlaylistController.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;

class NewPlaylistButton : public Button,
                          public DeclarativeUI::ISmartComponentListener,
                          public PopupsHelper,
                          public juce::DragAndDropTarget
{
public:
    NewPlaylistButton(const std::string& name, IPresetManager* manager, IPlaylistController* model);
    ~NewPlaylistButton() override;

    // "<Playlist> 1", "<Playlist> 2", ...: the first name no playlist has.
    std::string GetDefaultName() const;
    // Asks the name, then makes the playlist with the presets; false when
    // there is no model or no text-input popup.
    virtual bool CreatePlaylistWithPresets(std::vector<PlaylistPresetEntry> presets);
    // The presets selected in the browser's result list, else the current
    // preset with its file.
    std::vector<PlaylistPresetEntry> GatherToolbarPresets();
    void SetBuildContext(DeclarativeUI::SShared* shared) { mShared = shared; }

    void InitAfterAllGUILoaded() override;
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

private:
    void SetDragLook(bool over);

    IPresetManager* mManager = nullptr;
    IPlaylistController* mModel = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    bool mDragOver = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
