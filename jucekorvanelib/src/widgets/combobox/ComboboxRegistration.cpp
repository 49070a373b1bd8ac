/*
 * Connects two element names of the GUI description to the functions that build their widgets, so
 * that the builder can create comboboxes by name.
 */
#include "jucekorvanelib/widgets/combobox/ComboboxRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/combobox/ComboboxCustom.h"

namespace Korvane::JuceKorvaneLib {

// Must run before a description using these elements is built. The lambdas capture nothing and
// take the builder's services from each request, so they stay usable after this returns.
void RegisterComboboxElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("combobox", [](const ElementRequest& r) -> SmartComponent* {
        return Combobox::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("combobox-custom", [](const ElementRequest& r) -> SmartComponent* {
        return ComboboxCustom::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
