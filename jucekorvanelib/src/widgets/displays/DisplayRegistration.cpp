/*
 * Adds "led" and "sclist" to the builder's element registry; each lambda passes the request's
 * node, title and shared state to the widget's static Create.
 */
#include "jucekorvanelib/widgets/displays/DisplayRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/displays/Led.h"
#include "jucekorvanelib/widgets/displays/SCList.h"

namespace Korvane::JuceKorvaneLib {

void RegisterDisplayElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("led", [](const ElementRequest& r) -> SmartComponent* {
        return Led::Create(r.node, r.title, r.builder.GetShared());
    });
    // The request's buildChildren stays as it is, because the list picks its items from its built
    // children in SCList::UpdateAfterChildrenLoading.
    registry.Register("sclist", [](const ElementRequest& r) -> SmartComponent* {
        return SCList::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
