/*
 * Ties five element names to the Create functions of the envelope widgets by storing one lambda
 * per name in the registry it is given. Registering builds no widget: a lambda does its work when
 * it is called with an ElementRequest, and then hands the request's node, title and shared builder
 * state to Create.
 */
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditorRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/envelopes/ADSREnvelope.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeEditor.h"
#include "jucekorvanelib/widgets/envelopes/EnvelopeMixer.h"
#include "jucekorvanelib/widgets/envelopes/JoystickPath.h"
#include "jucekorvanelib/widgets/envelopes/ModulationCurve.h"

namespace Korvane::JuceKorvaneLib {

// No lambda captures the registry or anything else, so the stored functions do not depend on this
// call's lifetime.
void RegisterEnvelopeEditorElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("adsrenvelope", [](const ElementRequest& r) -> SmartComponent* {
        return ADSREnvelope::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("envelopeeditor", [](const ElementRequest& r) -> SmartComponent* {
        return EnvelopeEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    // EnvelopeMixer::Create releases its unique_ptr into this raw pointer, so whoever calls the
    // lambda receives ownership.
    registry.Register("envelopemixer", [](const ElementRequest& r) -> SmartComponent* {
        return EnvelopeMixer::Create(r.node, r.title, r.builder.GetShared());
    });
    // Its description errors are std::logic_error, which the builder also
    // turns into a failed build.
    registry.Register("joystick-path", [](const ElementRequest& r) -> SmartComponent* {
        return JoystickPath::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("modulation-curve", [](const ElementRequest& r) -> SmartComponent* {
        return ModulationCurve::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
