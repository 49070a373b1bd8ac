/*
 * Connects the tutorial tags of the declarative UI to their classes, four component tags through
 * the element registry and one action tag through the action registry. Each registered lambda
 * makes its object when it is called, from the request's node and title and the builder's shared
 * state.
 */
#include "jucekorvanelib/Tutorials/TutorialRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/Tutorials/TutoFocusComponent.h"
#include "jucekorvanelib/Tutorials/TutoListComponent.h"
#include "jucekorvanelib/Tutorials/TutoTextDisplay.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"
#include "jucekorvanelib/Tutorials/TutorialAction.h"

namespace Korvane::JuceKorvaneLib {

void RegisterTutorialElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The list and the text display make their own children.
    registry.Register("tuto-list", [](const ElementRequest& r) -> SmartComponent* {
        // This flag is an answer to the caller, written through the const request, so it has to be
        // set before returning.
        r.buildChildren = false;
        return TutoListComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("tuto_text_display", [](const ElementRequest& r) -> SmartComponent* {
        r.buildChildren = false;
        return TutoTextDisplay::Create(r.node, r.title, r.builder.GetShared());
    });
    // buildChildren is left as it came here, unlike in the three other component factories.
    registry.Register("tuto_focus_component", [](const ElementRequest& r) -> SmartComponent* {
        return TutoFocusComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    // The author's zone layer has no children.
    // The tutorial editor edits the zones of the layer made last.
    registry.Register("tuto_zones_selection", [](const ElementRequest& r) -> SmartComponent* {
        r.buildChildren = false;
        SmartComponent* zones = TutoZoneSelection::Create(r.node, r.title, r.builder.GetShared());
        r.builder.SetTutoZoneSelection(zones);
        return zones;
    });
}

void RegisterTutorialActions(DeclarativeUI::ActionRegistry& registry,
                             std::function<ITutorialHost*(DeclarativeUI::UIBuilder&)> host)
{
    // host is captured by copy, which keeps it usable after this function has returned.
    registry.Register("tuto_action", [host](const DeclarativeUI::ActionRequest& r) -> DeclarativeUI::ISmartComponentListener* {
        // Asked for on each request with the builder at hand, so builders can have different
        // hosts. An empty function gives a null host, which is passed on to Create.
        ITutorialHost* given = host ? host(r.builder) : nullptr;
        return TutorialAction::Create(r.node, r.title, given, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
