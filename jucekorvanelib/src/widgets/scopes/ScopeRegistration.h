#pragma once
// The element names of the stream displays, registered with the UI builder.
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class ElementRegistry;
}

namespace Korvane::JuceKorvaneLib {

// "streamfeedbacktracer", "env-follower-visualizer", "oscilloscope",
// "opengl_oscilloscope", "remanence-oscilloscope", "feedbacktracer".
void RegisterScopeElements(DeclarativeUI::ElementRegistry& registry);

}  // namespace Korvane::JuceKorvaneLib
