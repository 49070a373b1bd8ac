/*
 * Ties the element names to the Create functions of the scope widgets, so that the builder can
 * make a display from its name alone. RegisterScopeElements fills the registry in one call. The
 * lambdas capture nothing and take node, title and shared state from the request they are given,
 * so they hold no state between two builds.
 */
#include "jucekorvanelib/widgets/scopes/ScopeRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/scopes/FeedbackTracer.h"
#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"

namespace Korvane::JuceKorvaneLib {

void RegisterScopeElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build. The
    // stream displays take the builder's stream lookup.
    registry.Register("streamfeedbacktracer", [](const ElementRequest& r) -> SmartComponent* {
        return StreamFeedbackTracer::Create(r.node, r.title, r.builder.GetShared(), r.builder.GetFeedbackStreamLookup());
    });
    registry.Register("env-follower-visualizer", [](const ElementRequest& r) -> SmartComponent* {
        return EnvFollowerVisualizer::Create(r.node, r.title, r.builder.GetShared(), r.builder.GetFeedbackStreamLookup());
    });
    // This entry and the next go through the same Create and differ only in the last argument,
    // openGL, so a change in that function reaches both elements.
    registry.Register("oscilloscope", [](const ElementRequest& r) -> SmartComponent* {
        return Oscilloscope::Create(r.node, r.title, r.builder.GetShared(), r.builder.GetFeedbackStreamLookup(), false);
    });
    registry.Register("opengl_oscilloscope", [](const ElementRequest& r) -> SmartComponent* {
        return Oscilloscope::Create(r.node, r.title, r.builder.GetShared(), r.builder.GetFeedbackStreamLookup(), true);
    });
    registry.Register("remanence-oscilloscope", [](const ElementRequest& r) -> SmartComponent* {
        return RemanenceOscilloscope::Create(r.node, r.title, r.builder.GetShared(), r.builder.GetFeedbackStreamLookup());
    });
    // The one creator here that is given no stream lookup.
    registry.Register("feedbacktracer", [](const ElementRequest& r) -> SmartComponent* {
        return FeedbackTracer::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
