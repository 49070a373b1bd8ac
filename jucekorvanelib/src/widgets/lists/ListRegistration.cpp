/*
 * Connects element names of the UI description to the factory functions of the list widgets, so
 * that the builder can create a widget from its name.
 */
#include "jucekorvanelib/widgets/lists/ListRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/lists/CopyBlockComponent.h"
#include "jucekorvanelib/widgets/lists/CopyIcon.h"
#include "jucekorvanelib/widgets/lists/PartialSelector.h"
#include "jucekorvanelib/widgets/lists/UndoSystemDisplay.h"

namespace Korvane::JuceKorvaneLib {

void RegisterListElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    using Create = SmartComponent* (*)(const XmlNode*, const std::string&, DeclarativeUI::SShared&);
    // The factories' errors reach the builder, which fails the build.
    auto add = [&registry](const char* name, Create create) {
        // The factory pointer is captured by value because the registered function is called
        // later, after add and its arguments are gone. It unpacks the request into the three
        // arguments that each factory here takes.
        registry.Register(name, [create](const ElementRequest& r) -> SmartComponent* {
            return create(r.node, r.title, r.builder.GetShared());
        });
    };
    add("partialselector", &PartialSelector::Create);
    add("copyicon", &CopyIcon::Create);
    add("copyblockcomp", &CopyBlockComponent::Create);
    add("undosystemdisplay", &UndoSystemDisplay::Create);
    add("undosystemdisplaylist", &UndoSystemDisplayList::Create);
}

}  // namespace Korvane::JuceKorvaneLib
