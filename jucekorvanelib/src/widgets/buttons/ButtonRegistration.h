#pragma once
// The button library's elements for the UI builder: "ibutton" (the image
// button factory), "scales" (the scale editor), the declarative buttons
// "button" and "icon-button", the parameter buttons "buttoncontrolled",
// "icon-buttoncontrolled", "circularbutton" and "modbutton", and the window
// resizers "windowresizerbutton" and "windowresizerbuttoncontrolled".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterButtonElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
