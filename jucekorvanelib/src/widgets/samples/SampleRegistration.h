#pragma once
// The sample views' elements for the UI builder: the sample memories of the
// shared components ("multi_sample_memory", "swappable_sample_memory"), the
// filled sample viewer ("sampleviewer"), the bar viewers
// ("discretesampleviewer", "creative-sampler-visualizer") and the file
// waveform viewer ("samplewaveformviewer").
namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ElementRegistry;
}

void RegisterSampleElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
