#pragma once
// The element names of the layout widgets: the flex containers, the dynamic
// list, the zoomable viewport and its header, and the corner handles.
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterLayoutElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
