/*
 * Ties the "webbrowser" element name to a factory that creates the web view from an element
 * request.
 */
#include "jucekorvanelib/widgets/web/WebRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/web/WebBrowser.h"

namespace Korvane::JuceKorvaneLib {

void RegisterWebElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // Captures nothing, so the registry can keep it after this call; node, title and builder come
    // from the request.
    registry.Register("webbrowser", [](const ElementRequest& r) -> SmartComponent* {
        return WebBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
