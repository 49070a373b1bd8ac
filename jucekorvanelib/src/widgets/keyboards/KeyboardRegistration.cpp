/*
 * Ties five element names to the static Create function of the keyboard widget behind each one.
 * RegisterKeyboardElements just fills the registry it is given; a widget is made when a registered
 * lambda is called with an ElementRequest. The lambda then hands on the request's node and title
 * and the builder's shared state, and returns the pointer it gets from Create.
 */
#include "jucekorvanelib/widgets/keyboards/KeyboardRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/keyboards/EightPositionsKeyboard.h"
#include "jucekorvanelib/widgets/keyboards/Keyboard.h"
#include "jucekorvanelib/widgets/keyboards/KeyboardSelector.h"
#include "jucekorvanelib/widgets/keyboards/RangeSelector.h"
#include "jucekorvanelib/widgets/keyboards/SoftKeyboard.h"

namespace Korvane::JuceKorvaneLib {

// The lambdas capture nothing and take what they need from the request, so they stay usable after
// this call returns.
void RegisterKeyboardElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("keyboard", [](const ElementRequest& r) -> SmartComponent* {
        return Keyboard::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("eight-positions-keyboard", [](const ElementRequest& r) -> SmartComponent* {
        return EightPositionsKeyboard::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("soft-keyboard", [](const ElementRequest& r) -> SmartComponent* {
        return SoftKeyboard::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("rangeselector", [](const ElementRequest& r) -> SmartComponent* {
        return RangeSelector::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("keyboardselector", [](const ElementRequest& r) -> SmartComponent* {
        return KeyboardSelector::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
