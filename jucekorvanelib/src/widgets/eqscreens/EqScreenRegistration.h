#pragma once
// The equaliser and effect screens' elements for the UI builder:
// "param-eq" (the five-band parametric equaliser) and "multibandeq" (the
// bands of any count over the summed analog response), "graduation" (a
// labelled scale), "distortion-screen" (the transfer curve of a drive) and
// "reverb-screen" (the box of a reverb's size and tint), "waveformdisplay"
// (one period of a basic oscillator shape).
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterEqScreenElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
