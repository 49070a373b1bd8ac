#pragma once
// The element names of the spectrum analyser, the equaliser display and the
// lo-fi filter screen, registered with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "spectrum", "eq_spectrum" and "filterscreen_lofi". Each widget looks its
// stream parameters up in the building builder's feedback stream lookup.
void RegisterSpectrumElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
