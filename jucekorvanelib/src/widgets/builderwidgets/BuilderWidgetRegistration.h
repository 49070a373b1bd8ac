#pragma once
// The small widgets the builder makes from the description: "cpumeter" (the
// processing load as a percentage), "aboutpanel" (the about panel, shown by
// the builder's about-box service) and the shared component
// "color_selector" (the developer colour window).
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterBuilderWidgetElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
