/*
 * Maps "shadower" and "glower" to factories that pass on the node, the title and the builder's
 * shared data. That data is fetched when a factory runs, not at registration, and Create uses it
 * to look up styles and constants.
 */
#include "jucekorvanelib/widgets/decor/DecorRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/decor/Shadower.h"

namespace Korvane::JuceKorvaneLib {

void RegisterDecorElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("shadower", [](const ElementRequest& r) -> SmartComponent* {
        return Shadower::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("glower", [](const ElementRequest& r) -> SmartComponent* {
        return Glower::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
