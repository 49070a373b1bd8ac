#pragma once
// The step editors' elements for the UI builder: "pianoroll" (both parameter
// kinds), "velocityroll", "pianoruler", "velocityviewer", "cursor",
// "rhythmic-pattern-editor" and "step-sequencer".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterStepElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
