/*
 * Ties three element names to functions that create the rulers when the builder meets such a node.
 * Each one passes the node, its title and the builder's shared state to the widget's static Create
 * and hands back the pointer; registering builds nothing by itself.
 */
#include "jucekorvanelib/widgets/rulers/RulerRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/rulers/SyncedTimeRuler.h"
#include "jucekorvanelib/widgets/rulers/TimeRuler.h"
#include "jucekorvanelib/widgets/rulers/ZoomRuler.h"

namespace Korvane::JuceKorvaneLib {

void RegisterRulerElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("zoomruler", [](const ElementRequest& r) -> SmartComponent* {
        return ZoomRuler::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("timeruler", [](const ElementRequest& r) -> SmartComponent* {
        return TimeRuler::Create(r.node, r.title, r.builder.GetShared());
    });
    // One name covers three classes: Create chooses between them by the parameters on the node.
    registry.Register("syncedtimeruler", [](const ElementRequest& r) -> SmartComponent* {
        return SyncedTimeRuler::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
