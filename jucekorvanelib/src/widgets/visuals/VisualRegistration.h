#pragma once
// The element names of the free shapes and the visual widgets, registered
// with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "custom-shaped-component", "blurable-component", "glanimatedimage",
// "poly_visualizer" and "colorpicker".
void RegisterVisualElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
