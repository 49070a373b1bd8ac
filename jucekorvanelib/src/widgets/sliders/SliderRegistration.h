#pragma once
// The slider library's elements for the UI builder: "slider", "softbar" and
// the slider view names, which the builder's slider hook (CreateSlider)
// hands to the slider factory.
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterSliderElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
