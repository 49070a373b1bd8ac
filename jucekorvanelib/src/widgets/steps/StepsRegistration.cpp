#include "jucekorvanelib/widgets/steps/StepsRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"

namespace Korvane::JuceKorvaneLib {

void RegisterStepElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("pianoroll", [](const ElementRequest& r) -> SmartComponent* {
        return RezirRoll::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
