#pragma once
// The keyboard library's elements for the UI builder: the image keyboard
// "keyboard", the template keyboard "soft-keyboard", the perspective keyboard
// "eight-positions-keyboard", the zone marker "rangeselector" and the drawn
// zone keyboard "keyboardselector".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterKeyboardElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
