#pragma once
// The combobox library's elements for the UI builder: "combobox" and
// "combobox-custom".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterComboboxElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
