#pragma once
// The preset library's part of the UI builder: the "presetbrowser",
// "presetloader" and "presetmultiloader" elements over the builder's preset
// manager, and the built-in constants that GUI files lay the browser out
// with ("INSTRUMENTS_NB", "VARIATIONS_NB", "SOUND_DESIGN_MODE").
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterPresetElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
