#include "jucekorvanelib/widgets/layout/LayoutRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/layout/Corners.h"
#include "jucekorvanelib/widgets/layout/DynaList.h"
#include "jucekorvanelib/widgets/layout/Flex.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

void RegisterLayoutElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("flex-horizontal", [](const ElementRequest& r) -> SmartComponent* {
        return DeclarativeUI::Flex::Create(r.node, r.title, r.builder.GetShared(), true);
    });
    registry.Register("flex-vertical", [](const ElementRequest& r) -> SmartComponent* {
        return DeclarativeUI::Flex::Create(r.node, r.title, r.builder.GetShared(), false);
    });
    registry.Register("dynalist", [](const ElementRequest& r) -> SmartComponent* {
        return DynaList::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("zoomablecomponent", [](const ElementRequest& r) -> SmartComponent* {
        return ZoomableComponent::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("zoomableheader", [](const ElementRequest& r) -> SmartComponent* {
        return ZoomableHeader::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("scalecornercomponent", [](const ElementRequest& r) -> SmartComponent* {
        return ScaleCornerComponent::Create(r.node, r.title, r.builder.GetShared(), &r.builder);
    });
    registry.Register("resizablecornercomponent", [](const ElementRequest& r) -> SmartComponent* {
        return ResizableCornerComponent::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
