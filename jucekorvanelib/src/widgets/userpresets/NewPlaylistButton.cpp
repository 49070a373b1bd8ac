/*
 * Turns a click, a toolbar signal or a drop of presets into a request for a new playlist. The
 * three routes meet in CreatePlaylistWithPresets, which opens a name popup and leaves the real
 * work to a callback that runs once a name is entered. That callback may run after the button is
 * gone, so it checks a shared life flag before it uses the button. The drag handlers share one
 * flag for "a drag is over the button", which decides whether a drop counts.
 */
#include "jucekorvanelib/widgets/userpresets/NewPlaylistButton.h"

#include <stdexcept>
#include <utility>

#include "basictools/Log.h"

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistPopups.h"

namespace Korvane::JuceKorvaneLib {

NewPlaylistButton::NewPlaylistButton(const std::string& name, IPresetManager* manager, IPlaylistController* model)
    : Button(name, false), ISmartComponentListener(name + "_Listener"), mManager(manager), mModel(model)
{
    AddListener(this);
    // Takes the highlight off when a drag finishes without this button getting an exit or a drop.
    RegisterSlot<void()>("DragEnded", [this] { SetDragLook(false); });
    RegisterSlot<void()>("NewPlaylistFromToolbar", [this] {
        // No exception reaches the signal's caller.
        try {
            // The gathering step throws when there is no browser controller; the handler below
            // turns that into a log entry and no popup opens.
            CreatePlaylistWithPresets(GatherToolbarPresets());
        } catch (const std::exception& e) {
            KLOG("playlists", kLogError, "[NewPlaylistButton] ", e.what());
        }
    });
}

NewPlaylistButton::~NewPlaylistButton() { RemoveListener(this); }

void NewPlaylistButton::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    // The popups are set up from the build context, so SetBuildContext has to be called before
    // this point; without a context that step is left out.
    if (mShared != nullptr)
        InitPopups(*mShared);
    setVisible(true);
}

std::string NewPlaylistButton::GetDefaultName() const
{
    if (mModel == nullptr)
        return {};
    const std::string label = mModel->GetPlaylistLabel(false);
    // Counting starts at 1 each time, so gaps are filled: with numbers 1 and 3 taken, the result
    // ends in 2.
    for (int n = 1;; ++n) {
        const std::string name = label + " " + std::to_string(n);
        if (!mModel->PlaylistExists(name))
            return name;
    }
}

bool NewPlaylistButton::CreatePlaylistWithPresets(std::vector<PlaylistPresetEntry> presets)
{
    if (mModel == nullptr)
        return false;
    // The callback holds a weak reference to the flag the button owns. Once the button is
    // destroyed, lock() fails and the callback returns before touching `this` or the model.
    std::weak_ptr<bool> alive = mAlive;
    return PlaylistPopups::AskName(
        *this, "New " + mModel->GetPlaylistLabel(false), PlaylistPopups::kNewGlyph, GetDefaultName(),
        [this, alive, presets = std::move(presets)](const std::string& text) {
            if (!alive.lock())
                return true;
            std::string name = text;
            std::string error;
            // The callback owns its copy of the presets and only reads it, so another try with a
            // different name still has the full list.
            if (!mModel->CreatePlaylist(name, error, true, presets)) {
                // The popup stays open for another name.
                PlaylistPopups::ShowError(*this, error);
                return false;
            }
            // A playlist made without presets gets a first song. If adding it fails, the error is
            // shown but the result is still true, since the playlist already exists by then.
            if (presets.empty()) {
                std::string song = mModel->GetSongLabel(false) + " 1";
                if (!mModel->AddSong(name, song, error, true))
                    PlaylistPopups::ShowError(*this, error);
            }
            return true;
        });
}

std::vector<PlaylistPresetEntry> NewPlaylistButton::GatherToolbarPresets()
{
    // The controller is required even when the selection supplies the presets. A null manager ends
    // in the same exception, which is why mManager can be used unchecked further down.
    PresetBrowserController* browser = mManager != nullptr ? mManager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(PlaylistPopups::kNoBrowserController);
    std::vector<PlaylistPresetEntry> presets;
    PresetsResultList* list = nullptr;
    if (mShared != nullptr)
        for (const auto& [name, component] : mShared->mComponents)
            if (auto* found = dynamic_cast<PresetBrowserResultList*>(component)) {
                list = found;
                break;
            }
    // With rows selected, the current preset is never used, even if none of the selected files can
    // be read and the returned list is empty.
    if (list != nullptr && !list->GetSelection().empty()) {
        if (PresetBrowserModel* model = list->GetListController().GetModel()) {
            const std::vector<int32_t> rows(list->GetSelection().begin(), list->GetSelection().end());
            for (const std::string& path : model->GetEntriesFromIndices(rows)) {
                PresetData data;
                // A file that cannot be read is skipped and the others are still taken.
                if (PresetData::ReadPresetFile(path, data, 0))
                    presets.emplace_back(std::move(data), path);
            }
        }
        return presets;
    }
    PresetData current = mManager->GetCurrentPreset();
    // A multi of a host product is filed under the instrument of its parts.
    current.mId.mInstrumentId = current.GetMainInstrument();
    const std::filesystem::path path = browser->GetPresetFilePath(current.mId, true);
    presets.emplace_back(std::move(current), path.string());
    return presets;
}

void NewPlaylistButton::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    // The button is its own listener, so clicks reported for other components are ignored.
    if (component == this)
        CreatePlaylistWithPresets({});
}

void NewPlaylistButton::SetDragLook(bool over)
{
    mDragOver = over;
    SetHoverState(over);
    repaint();
}

bool NewPlaylistButton::isInterestedInDragSource(const SourceDetails& details)
{
    // The source may already have been deleted; the cast of a null pointer then gives null and the
    // drag is refused.
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void NewPlaylistButton::itemDragEnter(const SourceDetails& details)
{
    (void)details;
    SetDragLook(true);
}

void NewPlaylistButton::itemDragMove(const SourceDetails& details)
{
    SetDragLook(true);
    // The cursor is set on the source because the component where a drag began keeps the mouse
    // until release. itemDragExit sets it back.
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void NewPlaylistButton::itemDragExit(const SourceDetails& details)
{
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragOver = false;
    SetHoverState(false);
}

void NewPlaylistButton::itemDropped(const SourceDetails& details)
{
    if (mModel == nullptr || mModel->IsLayoutFixed())
        return;
    juce::Component* sourceComponent = details.sourceComponent.get();
    if (sourceComponent != nullptr)
        sourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    // Read before SetDragLook(false) clears it below; the other order would ignore each drop.
    if (mDragOver)
        if (auto* source = dynamic_cast<IPresetDragSource*>(sourceComponent))
            CreatePlaylistWithPresets(source->TakeDraggedPresets());
    SetDragLook(false);
}

}  // namespace Korvane::JuceKorvaneLib
