#pragma once
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}
// Registers "toolbar_midiconfig", "midiassignmentresultlist" and
// "midiassignmentresultlistheader" with the UI builder.
void RegisterMidiConfigElements(DeclarativeUI::ElementRegistry& registry);
}  // namespace Korvane::JuceKorvaneLib
