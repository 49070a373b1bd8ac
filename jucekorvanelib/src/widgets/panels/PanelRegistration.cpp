/*
 * Hands the registry one creation function for each panel element name; nothing is built until one
 * is run with a request, whose node, title and shared builder state go on to the matching factory.
 */
#include "jucekorvanelib/widgets/panels/PanelRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"

namespace Korvane::JuceKorvaneLib {

void RegisterPanelElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    registry.Register("opengl-smartcomponent", [](const ElementRequest& r) -> SmartComponent* {
        return OpenGLRenderedSmartComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("toplevel", [](const ElementRequest& r) -> SmartComponent* {
        return ATopLevelComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("window", [](const ElementRequest& r) -> SmartComponent* {
        return AWindow::Create(r.node, r.title, r.builder.GetShared());
    });
    // The lambda keeps only the pointer in element, which stays valid after the loop because it
    // points to a string literal. The same factory serves the three names and chooses the bar by
    // that name.
    for (const char* element : {"statusbar", "progressbar", "circularstatusbar"})
        registry.Register(element, [element](const ElementRequest& r) -> SmartComponent* {
            return CreateStatusBarElement(element, r.node, r.title, r.builder.GetShared());
        });
}

}  // namespace Korvane::JuceKorvaneLib
