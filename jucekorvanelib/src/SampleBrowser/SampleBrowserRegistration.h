#pragma once
// The sample browsers' elements for the UI builder.
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}
// "samplebrowser", "samplelist", "samplebanklist", "newsamplebrowser",
// "newsamplebanklist", "newsamplelist" and "samplefolderexplorer".
void RegisterSampleBrowserElements(DeclarativeUI::ElementRegistry& registry);
}  // namespace Korvane::JuceKorvaneLib
