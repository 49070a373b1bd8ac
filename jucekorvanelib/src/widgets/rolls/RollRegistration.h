#pragma once
// The note roll library's elements for the UI builder: "freepianoroll",
// "freevelocityroll", "freepianoroll-rangedisplay" and
// "trance-gate-sequencer-editor".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterRollElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
