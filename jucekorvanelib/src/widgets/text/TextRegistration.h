#pragma once
// The text library's elements for the UI builder: "textbox" and
// "data_message_textbox" (the text box, parameter-bound when it names a
// parameter), "codebox", "param-label", "spinner", "paramtext" and
// "text-layout".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterTextElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
