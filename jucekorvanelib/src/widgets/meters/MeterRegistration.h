#pragma once
// The element names of the meters, registered with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "vumeter", "softvumeter", "imagevumeter", "vumeterclip", "vumeterpeak",
// "circular-bands-view", "voicemodulator", "liveclock".
void RegisterMeterElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
