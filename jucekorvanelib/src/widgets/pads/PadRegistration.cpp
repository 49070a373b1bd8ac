/*
 * Binds five element names to creator functions, so that a widget can be made from an XML element
 * by its name. Each lambda hands the request's node and title, with the MIDI manager and shared
 * state of the request's builder, to a widget's static Create and returns the raw pointer it gets.
 */
#include "jucekorvanelib/widgets/pads/PadRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/pads/Joystick.h"
#include "jucekorvanelib/widgets/pads/Ribbon.h"
#include "jucekorvanelib/widgets/pads/VocalFilterComponentXY.h"
#include "jucekorvanelib/widgets/pads/XYPad.h"

namespace Korvane::JuceKorvaneLib {

// The lambdas capture nothing and reach the builder through each request, so a registration holds
// no reference that could outlive a builder. A new element needs its own Register call here and a
// Create with the same four arguments.
void RegisterPadElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("xypad", [](const ElementRequest& r) -> SmartComponent* {
        return XYPad::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("xyparameterpin", [](const ElementRequest& r) -> SmartComponent* {
        return XYParameterPin::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("vocalfilter", [](const ElementRequest& r) -> SmartComponent* {
        return VocalFilterComponentXY::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(),
                                              r.builder.GetShared());
    });
    registry.Register("joystick", [](const ElementRequest& r) -> SmartComponent* {
        return Joystick::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    registry.Register("ribbon", [](const ElementRequest& r) -> SmartComponent* {
        return Ribbon::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
