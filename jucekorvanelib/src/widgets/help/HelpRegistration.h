#pragma once
// The help line and tooltip displays of the "sharedcomponents" section.
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}
// "messagemanager" (the message manager) and "text_tooltip" (the bubble).
void RegisterHelpElements(DeclarativeUI::ElementRegistry& registry);
}  // namespace Korvane::JuceKorvaneLib
