/*
 * Ties element names to the code that creates their widgets, so that the UI builder can make step
 * editors by name. Each creator is a lambda without captures that takes everything it needs from
 * the request, so nothing here has to outlive the registration call.
 */
#include "jucekorvanelib/widgets/steps/StepsRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/steps/Cursor.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"
#include "jucekorvanelib/widgets/steps/RezirRuler.h"
#include "jucekorvanelib/widgets/steps/RhythmicPatternEditor.h"
#include "jucekorvanelib/widgets/steps/StepSequencer.h"
#include "jucekorvanelib/widgets/steps/VelocityRollWithFloatParams.h"

namespace Korvane::JuceKorvaneLib {

// Has to run on a registry before a build that uses these names. Most creators go through a static
// Create that reads the node and the builder's shared state; the ruler and the velocity viewer are
// constructed from the title alone, so their node is not consulted here.
void RegisterStepElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("pianoroll", [](const ElementRequest& r) -> SmartComponent* {
        return RezirRoll::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("velocityroll", [](const ElementRequest& r) -> SmartComponent* {
        return VelocityRollWithFloatParams::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("pianoruler", [](const ElementRequest& r) -> SmartComponent* { return new RezirRuler(r.title); });
    registry.Register("velocityviewer",
                      [](const ElementRequest& r) -> SmartComponent* { return new VelocityViewer(r.title); });
    registry.Register("cursor", [](const ElementRequest& r) -> SmartComponent* {
        return Cursor::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("rhythmic-pattern-editor", [](const ElementRequest& r) -> SmartComponent* {
        return RhythmicPatternEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    // The only creator here that also passes on the builder's MIDI assignment manager, which the
    // sequencer uses to set up its assignable parameters.
    registry.Register("step-sequencer", [](const ElementRequest& r) -> SmartComponent* {
        return StepSequencer::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(), r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
