#pragma once
// The button library's elements for the UI builder: "ibutton" (the image
// button factory) and "scales" (the scale editor).
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterButtonElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
