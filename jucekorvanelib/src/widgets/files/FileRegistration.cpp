/*
 * Ties two element names to creator functions in the registry it is given. When such an element is
 * built, its lambda passes the request's node and title and the builder's shared state to the
 * widget's static Create, and hands back the pointer it gets.
 */
#include "jucekorvanelib/widgets/files/FileRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/files/FileDropTarget.h"
#include "jucekorvanelib/widgets/files/FileNavigator.h"

namespace Korvane::JuceKorvaneLib {

void RegisterFileElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("file_navigator", [](const ElementRequest& r) -> SmartComponent* {
        return FileNavigator::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("filedroptarget", [](const ElementRequest& r) -> SmartComponent* {
        return FileDropTarget::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
