#pragma once
// The popups' elements for the UI builder: "message-popup",
// "progressbar-popup", "text-input-popup", "combobox-popup",
// "sample-missing-popup" (kept by the builder for the controller) and the
// least "browsercombobox".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterPopupElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
