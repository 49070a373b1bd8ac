#pragma once
// The element names of the preset toolbars, registered with the UI builder.
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}

// "browser_toolbar_preset" and "simple_browser_toolbar_preset".
void RegisterPresetToolbarElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
