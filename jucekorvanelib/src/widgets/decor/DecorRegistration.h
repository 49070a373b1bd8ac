#pragma once
// The element names of the decorating wrappers.
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}
// "shadower" and "glower".
void RegisterDecorElements(DeclarativeUI::ElementRegistry& registry);
}  // namespace Korvane::JuceKorvaneLib
