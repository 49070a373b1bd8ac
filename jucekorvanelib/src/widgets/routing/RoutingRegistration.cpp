/*
 * Ties each routing element name to a creator function in the builder's registry. Registration
 * creates no widget: the lambdas run later, once per request, and pass on the request's node and
 * title together with the builder's shared state. They capture nothing, so they hold no reference
 * to anything local to this function.
 */
#include "jucekorvanelib/widgets/routing/RoutingRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/routing/CableJacks.h"
#include "jucekorvanelib/widgets/routing/CableManager.h"
#include "jucekorvanelib/widgets/routing/DraggableSlotContainer.h"
#include "jucekorvanelib/widgets/routing/MatrixLine.h"
#include "jucekorvanelib/widgets/routing/ModuleManager.h"
#include "jucekorvanelib/widgets/routing/Stomps.h"

namespace Korvane::JuceKorvaneLib {

// The names are the exact element names the UI description has to use, so renaming one here breaks
// the descriptions that use it. Creators such as those of ModuleManager and Stomps return an
// object made with new, so the receiver of the pointer takes on its ownership.
void RegisterRoutingElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("cablemanager", [](const ElementRequest& r) -> SmartComponent* {
        return CableManager::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("cableinput", [](const ElementRequest& r) -> SmartComponent* {
        return CableInput::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("cableoutput", [](const ElementRequest& r) -> SmartComponent* {
        return CableOutput::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("stackable_cableinput", [](const ElementRequest& r) -> SmartComponent* {
        return StackableCableInput::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("stackable_cableoutput", [](const ElementRequest& r) -> SmartComponent* {
        return StackableCableOutput::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("draggable_slot_container", [](const ElementRequest& r) -> SmartComponent* {
        return DraggableSlotContainer::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("draggable_slot", [](const ElementRequest& r) -> SmartComponent* {
        return DraggableSlot::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("effect-pedals", [](const ElementRequest& r) -> SmartComponent* {
        return EffectPedals::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("stomps", [](const ElementRequest& r) -> SmartComponent* {
        return Stomps::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("stomp-cable", [](const ElementRequest& r) -> SmartComponent* {
        return StompCable::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("modulemanager", [](const ElementRequest& r) -> SmartComponent* {
        return ModuleManager::Create(r.node, r.title, r.builder.GetShared());
    });
    // Needs the MIDI assignment manager as well, unlike the other elements. It is fetched from the
    // builder at creation time, so it belongs to the builder making this row, not to the moment of
    // registration.
    registry.Register("matrixline", [](const ElementRequest& r) -> SmartComponent* {
        return MatrixLine::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("matrixhighlight", [](const ElementRequest& r) -> SmartComponent* {
        return MatrixHighlight::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
