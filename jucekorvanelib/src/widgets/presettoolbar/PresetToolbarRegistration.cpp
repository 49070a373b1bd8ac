/*
 * Ties two element names of a GUI description to factories for the preset toolbars. When the
 * builder meets one of these names, it calls the lambda registered under it with the request; the
 * lambda takes the preset manager from the builder's shared state and passes it on to
 * CreateFromNode with the node, the title and the builder. The manager therefore has to be in the
 * shared state before the GUI is built.
 */
#include "jucekorvanelib/widgets/presettoolbar/PresetToolbarRegistration.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/presettoolbar/SimpleBrowserToolbarPreset.h"

namespace Korvane::JuceKorvaneLib {

void RegisterPresetToolbarElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // A builder without a preset manager (no instance behind it) has no
    // presets to show: a stand-in takes the toolbar's place.
    registry.Register("browser_toolbar_preset", [](const ElementRequest& r) -> SmartComponent* {
        DeclarativeUI::SShared& shared = r.builder.GetShared();
        if (shared.mPresetManager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        return BrowserToolbarPreset::CreateFromNode<BrowserToolbarPreset>(r.node, r.title, shared.mPresetManager,
                                                                           shared, &r.builder);
    });
    registry.Register("simple_browser_toolbar_preset", [](const ElementRequest& r) -> SmartComponent* {
        DeclarativeUI::SShared& shared = r.builder.GetShared();
        if (shared.mPresetManager == nullptr)
            return r.builder.MakeStandInComponent(r.elementName, r.title);
        // Apart from the element name, the template argument is what differs from the registration
        // above: it picks the class that is created.
        return BrowserToolbarPreset::CreateFromNode<SimpleBrowserToolbarPreset>(
            r.node, r.title, shared.mPresetManager, shared, &r.builder);
    });
}

}  // namespace Korvane::JuceKorvaneLib
