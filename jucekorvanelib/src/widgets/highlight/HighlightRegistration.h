#pragma once
// The element names of the sound-design tips, registered with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "highlightcontainer", "highlight_overlay" and "highlightmenu".
void RegisterHighlightElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
