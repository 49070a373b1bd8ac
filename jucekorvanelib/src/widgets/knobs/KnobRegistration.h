#pragma once
// The element names of the legacy slider family, registered with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "knob", "fader", "double_knob", "double_fader", "opengl_knob" and "hoverable_knob".
void RegisterKnobElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
