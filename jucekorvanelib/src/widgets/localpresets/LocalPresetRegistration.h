#pragma once
// The local preset browsers' elements for the UI builder:
// "localpresetcombobrowser", "localpresetcombobrowser_controlled" and
// "msegpresetbrowser".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterLocalPresetElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
