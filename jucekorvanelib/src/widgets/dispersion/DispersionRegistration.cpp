/*
 * Adds "dispersion_panel" to the builder's element registry; the registered lambda passes the
 * element's node and title, with the builder's shared state, on to DispersionPanel::Create.
 */
#include "jucekorvanelib/widgets/dispersion/DispersionRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/dispersion/DispersionPanel.h"

namespace Korvane::JuceKorvaneLib {

void RegisterDispersionElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The panel makes its own children; its errors fail the build.
    registry.Register("dispersion_panel", [](const ElementRequest& r) -> SmartComponent* {
        // Keeps the builder from also building the multiple_params nodes inside the element.
        r.buildChildren = false;
        return DispersionPanel::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
