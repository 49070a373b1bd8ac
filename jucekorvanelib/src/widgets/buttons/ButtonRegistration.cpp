#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/buttons/Buttons.h"
#include "jucekorvanelib/widgets/buttons/Scales.h"

namespace Korvane::JuceKorvaneLib {

void RegisterButtonElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The factories' errors reach the builder, which fails the build.
    registry.Register("ibutton", [](const ElementRequest& r) -> SmartComponent* {
        return CreateButtonFromXML(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("scales", [](const ElementRequest& r) -> SmartComponent* {
        return CreateScalesFromXML(r.title, r.node, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
