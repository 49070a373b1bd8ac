#pragma once
// The routing widgets' elements for the UI builder: "cablemanager" with its
// jacks "cableinput", "cableoutput", "stackable_cableinput" and
// "stackable_cableoutput"; "draggable_slot_container" and "draggable_slot";
// "effect-pedals", "stomps" and "stomp-cable"; "modulemanager";
// "matrixline" and "matrixhighlight".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterRoutingElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
