#pragma once
// The equaliser and effect screens' elements for the UI builder:
// "param-eq" (the five-band parametric equaliser) and "multibandeq" (the
// bands of any count over the summed analog response), "graduation" (a
// labelled scale).
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterEqScreenElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
