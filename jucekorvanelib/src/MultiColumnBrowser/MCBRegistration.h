#pragma once
// The multi-column browsers' elements for the UI builder: "MCBDispatcher"
// (one active browser among its children).
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterMultiColumnBrowserElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
