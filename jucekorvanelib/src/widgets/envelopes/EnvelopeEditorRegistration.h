#pragma once
// The envelope widgets' elements for the UI builder: "adsrenvelope" (the
// ADSR editor with its points, curve handles and OpenGL tracer),
// "envelopeeditor" (the
// five-handle envelope), "envelopemixer" (the diamond path with its corner
// weights), "joystick-path" (the path of a two-dimensional modulation) and
// "modulation-curve" (the three-handle response curve).
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterEnvelopeEditorElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
