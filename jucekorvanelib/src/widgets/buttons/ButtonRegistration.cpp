/*
 * Binds the element names of the button widgets to the functions that create them. Each name gets
 * a lambda that captures nothing: what a widget needs arrives in the ElementRequest, whose node,
 * title and builder state are handed on to that widget's own creation function. Widgets that can
 * follow a parameter also receive the builder's MIDI assignment manager. The lambdas return raw
 * pointers and catch nothing, so an exception from a creation function passes straight through
 * them.
 */
#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"
#include "jucekorvanelib/widgets/buttons/Buttons.h"
#include "jucekorvanelib/widgets/buttons/CircularButton.h"
#include "jucekorvanelib/widgets/buttons/ModulableButton.h"
#include "jucekorvanelib/widgets/buttons/Scales.h"
#include "jucekorvanelib/widgets/buttons/WindowResizerButton.h"

namespace Korvane::JuceKorvaneLib {

void RegisterButtonElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The factories' errors reach the builder, which fails the build.
    registry.Register("ibutton", [](const ElementRequest& r) -> SmartComponent* {
        // CreateButtonFromXML uses the MIDI manager just for a button with a main parameter; an
        // unbound "ibutton" ignores it.
        return CreateButtonFromXML(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("scales", [](const ElementRequest& r) -> SmartComponent* {
        return CreateScalesFromXML(r.title, r.node, r.builder.GetShared());
    });
    // Two names share one lambda here, and the lambda does not capture the loop variable. The name
    // actually met in the XML travels in r.elementName, which is how Create learns which variant
    // was asked for.
    for (const char* name : {"button", "icon-button"})
        registry.Register(name, [](const ElementRequest& r) -> SmartComponent* {
            return Button::Create(r.node, r.elementName, r.title, r.builder.GetShared());
        });
    for (const char* name : {"buttoncontrolled", "icon-buttoncontrolled"})
        registry.Register(name, [](const ElementRequest& r) -> SmartComponent* {
            return ButtonControlled::Create(r.node, r.elementName, r.title, r.builder.GetMidiAssignmentManager(),
                                            r.builder.GetShared());
        });
    registry.Register("circularbutton", [](const ElementRequest& r) -> SmartComponent* {
        return CircularButton::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("modbutton", [](const ElementRequest& r) -> SmartComponent* {
        return ModulableButton::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    // The builder tells the resizers of every resolution change.
    registry.Register("windowresizerbutton", [](const ElementRequest& r) -> SmartComponent* {
        // The concrete pointer type is kept until AddWindowResizer has been called; the return
        // then converts it to SmartComponent. If Create throws, nothing has been added to the
        // builder's resizers.
        WindowResizerButton* button = WindowResizerButton::Create(r.node, r.title, r.builder.GetShared());
        r.builder.AddWindowResizer(button);
        return button;
    });
    registry.Register("windowresizerbuttoncontrolled", [](const ElementRequest& r) -> SmartComponent* {
        WindowResizerButtonControlled* button = WindowResizerButtonControlled::Create(
            r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
        r.builder.AddWindowResizer(button);
        return button;
    });
}

}  // namespace Korvane::JuceKorvaneLib
