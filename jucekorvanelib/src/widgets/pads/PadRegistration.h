#pragma once
// The element names of the pads and strips, registered with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "xypad", "xyparameterpin", "vocalfilter", "joystick" and "ribbon".
void RegisterPadElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
