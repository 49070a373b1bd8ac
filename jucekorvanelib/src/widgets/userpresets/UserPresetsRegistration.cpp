/*
 * Ties element names to the code that builds their components: each name gets a lambda that runs
 * per request and captures nothing, so all it knows comes from the request's builder, node and
 * title. Where a preset manager is needed, it is checked first. The new component sits in a
 * unique_ptr while its attributes are read, so an exception on the way destroys it, and release()
 * then hands the bare pointer to the caller.
 */
#include "jucekorvanelib/widgets/userpresets/UserPresetsRegistration.h"

#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/userpresets/NewPlaylistButton.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistComponent.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistPopups.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistLiveView.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistsMenu.h"
#include "jucekorvanelib/widgets/userpresets/TagsListComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The playlists of the manager's browser controller; throws without one.
PlaylistController* FindPlaylists(IPresetManager& manager)
{
    // The controller is looked up at every call, so the playlists belong to the moment an element
    // is built, not to registration.
    PresetBrowserController* browser = manager.FindPresetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error(PlaylistPopups::kNoBrowserController);
    // The cast gives null when the controller is not a PlaylistController; that null goes on to
    // the component's constructor, while a missing browser controller throws above.
    return dynamic_cast<PlaylistController*>(browser->GetPlaylistController());
}

}  // namespace

void RegisterUserPresetsElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // A builder without a preset manager (no instance behind it) has no
    // playlists to show: plain components stand in.
    registry.Register("playlistsmenu", [](const ElementRequest& r) -> SmartComponent* {
        IPresetManager* manager = r.builder.GetShared().mPresetManager;
        if (manager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        auto menu = std::make_unique<PlaylistsMenu>(r.title, manager, FindPlaylists(*manager));
        // The view keeps the address of the shared data passed here and uses it again in
        // InitAfterAllGUILoaded, so that data has to outlive this call.
        UserPresetsViewBase::ReadUserPresetsListStyle(*menu, r.node, r.builder.GetShared());
        const Button::IconAttributes icon = Button::GetIconAttribute(r.node, r.builder.GetShared());
        // Either an icon attribute or a font name alone is enough to replace the row font; with
        // neither, the menu's own font stays.
        if (icon.present || !icon.fontName.empty())
            menu->SetRowFont(icon.font);
        return menu.release();
    });
    registry.Register("newplaylistbutton", [](const ElementRequest& r) -> SmartComponent* {
        IPresetManager* manager = r.builder.GetShared().mPresetManager;
        if (manager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        DeclarativeUI::SShared& shared = r.builder.GetShared();
        auto button = std::make_unique<NewPlaylistButton>(r.title, manager, FindPlaylists(*manager));
        const Button::ToggleAttributes toggle = Button::GetToggleAttribute(r.node, shared);
        button->SetToggleAttributes(toggle);
        // Comes after SetToggleAttributes so that the mode set last is false, whatever the
        // attributes carried.
        button->SetToggleMode(false);
        if (GetBoolAttribute("is-icon", r.node, shared.GetStyle(r.node), false, shared.mNumericConstants))
            button->SetIcon(Button::GetIconAttribute(r.node, shared));
        button->SetBuildContext(&shared);
        return button.release();
    });
    registry.Register("playlistcomponent", [](const ElementRequest& r) -> SmartComponent* {
        IPresetManager* manager = r.builder.GetShared().mPresetManager;
        if (manager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        auto view = std::make_unique<PlaylistComponent>(r.title, FindPlaylists(*manager));
        UserPresetsViewBase::ReadUserPresetsListStyle(*view, r.node, r.builder.GetShared());
        return view.release();
    });
    registry.Register("liveplaylistpanel", [](const ElementRequest& r) -> SmartComponent* {
        IPresetManager* manager = r.builder.GetShared().mPresetManager;
        if (manager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        // The panel takes the manager itself, so FindPlaylists is not called and a missing browser
        // controller does not throw at this point.
        auto panel = std::make_unique<PlaylistLivePanel>(r.title, manager);
        panel->ReadAttributes(r.node, r.builder.GetShared());
        panel->SetBuildContext(&r.builder.GetShared());
        return panel.release();
    });
    registry.Register("liveplaylistcomponent", [](const ElementRequest& r) -> SmartComponent* {
        auto live = std::make_unique<PlaylistLiveComponent>(r.title);
        live->ReadAttributes(r.node, r.builder.GetShared());
        live->SetBuildContext(&r.builder.GetShared());
        return live.release();
    });
    registry.Register("tagslistcomponent", [](const ElementRequest& r) -> SmartComponent* {
        // No manager check here either: a builder without one still reaches Create, which decides
        // the outcome from the shared data.
        return TagsListComponent::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
