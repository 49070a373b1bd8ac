#pragma once
// The sample browsers' elements for the UI builder.
namespace Korvane::JuceKorvaneLib {
namespace DeclarativeUI {
class ElementRegistry;
}
// "samplebrowser", "samplelist" and "samplebanklist".
void RegisterSampleBrowserElements(DeclarativeUI::ElementRegistry& registry);
}  // namespace Korvane::JuceKorvaneLib
