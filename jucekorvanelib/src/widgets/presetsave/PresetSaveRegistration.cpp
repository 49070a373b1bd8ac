/*
 * Ties the tag preset-save-popup to PresetSavePopup::Create, which gets the request's node and
 * title and the builder's shared state, so that a GUI description can name the popup.
 */
#include "jucekorvanelib/widgets/presetsave/PresetSaveRegistration.h"

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/presetsave/PresetSavePopup.h"

namespace Korvane::JuceKorvaneLib {

void RegisterPresetSaveElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("preset-save-popup", [](const ElementRequest& r) -> SmartComponent* {
        return PresetSavePopup::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
