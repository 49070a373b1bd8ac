#pragma once
// The element names of the filter response screens, registered with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "filterscreen_svfmorph", "filterscreen_surgeon", "filterscreen_hplp",
// "filterscreen_cluster", "filterscreen_rage", "filterscreen_reverb",
// "filterscreen_comb", "filterscreen_phaser", "filterscreen_formant",
// "filterscreen_multimode" and "filterscreen_ripple".
void RegisterFilterScreenElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
