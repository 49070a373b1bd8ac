#pragma once
// The element names of the modulation quick edit, for the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

void RegisterModulationElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
