#include "jucekorvanelib/MultiColumnBrowser/MCBRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBDispatcher.h"

namespace Korvane::JuceKorvaneLib {

void RegisterMultiColumnBrowserElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("MCBDispatcher", [](const ElementRequest& r) -> SmartComponent* {
        return MCBDispatcher::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
