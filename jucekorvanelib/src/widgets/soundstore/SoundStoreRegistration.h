#pragma once
// The store's elements: "soundstore", "pack-info-viewer",
// "purchasablepacksfilter", "storeresultlist" and "storeresultlistheader".
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}
void RegisterSoundStoreElements(DeclarativeUI::ElementRegistry& registry);
} // namespace Korvane::JuceKorvaneLib
