#pragma once
// The element names of the developer views.
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}
// "logger_output".
void RegisterDebugViewElements(DeclarativeUI::ElementRegistry& registry);
}  // namespace Korvane::JuceKorvaneLib
