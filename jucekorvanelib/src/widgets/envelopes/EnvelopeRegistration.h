#pragma once
// The envelope library's elements for the UI builder: the multipoint
// envelope editors "multisegment" and "loopablemultisegment", and the same
// two with the regeneration and drawing tools, "regen-drawing_multisegment"
// and "regen-drawing_loopablemultisegment".
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterEnvelopeElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
