/*
 * Ties four element names of the UI builder to the Create functions of the roll widgets, so that a
 * node built under one of these names becomes that widget.
 */
#include "jucekorvanelib/widgets/rolls/RollRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/rolls/FreeRezirRoll.h"
#include "jucekorvanelib/widgets/rolls/FreeVelocityRoll.h"
#include "jucekorvanelib/widgets/rolls/TranceGateSequencerEditor.h"

namespace Korvane::JuceKorvaneLib {

// Must run before a UI that uses these names is built. The lambdas capture nothing and take node,
// title and shared state from the request, so they depend on nothing that ends with this call.
void RegisterRollElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("freepianoroll", [](const ElementRequest& r) -> SmartComponent* {
        return FreeRezirRoll<1024>::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("freevelocityroll", [](const ElementRequest& r) -> SmartComponent* {
        return FreeVelocityRoll<1024>::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("freepianoroll-rangedisplay", [](const ElementRequest& r) -> SmartComponent* {
        return FreeRezirRollRangeDisplay<1024>::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("trance-gate-sequencer-editor", [](const ElementRequest& r) -> SmartComponent* {
        return TranceGateSequencerEditor::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
