/*
 * Ties three element names of the UI description to the factory functions of the tips widgets, so
 * that the builder can create each from its node and title.
 */
#include "jucekorvanelib/widgets/highlight/HighlightRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/highlight/HighlightContainer.h"
#include "jucekorvanelib/widgets/highlight/HighlightMenu.h"

namespace Korvane::JuceKorvaneLib {

void RegisterHighlightElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("highlightcontainer", [](const ElementRequest& r) -> SmartComponent* {
        return HighlightContainer::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("highlight_overlay", [](const ElementRequest& r) -> SmartComponent* {
        return HighlightOverlay::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("highlightmenu", [](const ElementRequest& r) -> SmartComponent* {
        return HighlightMenu::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
