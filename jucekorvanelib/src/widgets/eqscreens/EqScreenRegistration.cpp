#include "jucekorvanelib/widgets/eqscreens/EqScreenRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/eqscreens/GraduationComponent.h"
#include "jucekorvanelib/widgets/eqscreens/MultiBandEQ.h"
#include "jucekorvanelib/widgets/eqscreens/ParamEQ.h"

namespace Korvane::JuceKorvaneLib {

void RegisterEqScreenElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("param-eq", [](const ElementRequest& r) -> SmartComponent* {
        return ParamEQ::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("multibandeq", [](const ElementRequest& r) -> SmartComponent* {
        return MultiBandEQ::Create(r.node, r.title, r.builder.GetShared());
    });
    // Built with its defaults; the builder's attribute step reads the rest.
    registry.Register("graduation",
                      [](const ElementRequest& r) -> SmartComponent* { return new GraduationComponent(r.title); });
}

}  // namespace Korvane::JuceKorvaneLib
