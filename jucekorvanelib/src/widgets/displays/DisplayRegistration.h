#pragma once
// The display library's elements for the UI builder: "led" and "sclist".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterDisplayElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
