#pragma once
// The panel library's elements for the UI builder: "opengl-smartcomponent",
// "toplevel", "window", "statusbar", "progressbar" and "circularstatusbar".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterPanelElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
