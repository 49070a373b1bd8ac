/*
 * Ties element names to the functions that create their sliders. Nothing is built at registration:
 * a creator runs when it is called with a request, and takes the node, title, MIDI manager and
 * shared state from that request.
 */
#include "jucekorvanelib/widgets/knobs/KnobRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/knobs/DoubleSlider.h"
#include "jucekorvanelib/widgets/knobs/HoverableSlider.h"
#include "jucekorvanelib/widgets/knobs/OpenGLSlider.h"

namespace Korvane::JuceKorvaneLib {

void RegisterKnobElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    for (const char* name : {"knob", "fader"})
        registry.Register(name, [](const ElementRequest& r) -> SmartComponent* {
            // Both names share this creator and the name itself is not passed on, so any
            // difference between a knob and a fader has to come from the node.
            return Slider::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
        });
    for (const char* name : {"double_knob", "double_fader"})
        registry.Register(name, [](const ElementRequest& r) -> SmartComponent* {
            return DoubleSlider::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
        });
    registry.Register("opengl_knob", [](const ElementRequest& r) -> SmartComponent* {
        return OpenGLSlider::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
    // The creators capture nothing, so they hold no reference to the registry or to this call's
    // locals.
    registry.Register("hoverable_knob", [](const ElementRequest& r) -> SmartComponent* {
        return HoverableSlider::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
