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

// With `legacyOption` (the setting of the older products), "param-eq" builds
// the older four-band equaliser when the builder's product name is the
// legacy one (DeclarativeUI::kLegacyProductName); otherwise, and for every other product, the five-band one.
void RegisterEqScreenElements(DeclarativeUI::ElementRegistry& registry, bool legacyOption = false);

}  // namespace Korvane::JuceKorvaneLib
