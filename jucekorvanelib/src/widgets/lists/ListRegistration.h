#pragma once
// The list library's elements for the UI builder: "partialselector",
// "copyicon", "copyblockcomp", "undosystemdisplay" and
// "undosystemdisplaylist".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterListElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
