/*
 * Registers four multipoint envelope elements by name, one lambda each, in the registry passed in.
 * Each lambda forwards the request's node, title and shared builder state to a static Create, so
 * no editor is built until a lambda is called. The two regen-drawing names use the same editors as
 * the plain names, through the MsegRegenDrawingFeature template.
 */
#include "jucekorvanelib/widgets/envelopes/EnvelopeRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "jucekorvanelib/widgets/envelopes/LoopableMultipointEnvelopEditor.h"
#include "jucekorvanelib/widgets/envelopes/MsegRegenDrawingFeature.h"

namespace Korvane::JuceKorvaneLib {

void RegisterEnvelopeElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("multisegment", [](const ElementRequest& r) -> SmartComponent* {
        return BasicMultiPointEnvelopEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("loopablemultisegment", [](const ElementRequest& r) -> SmartComponent* {
        return LoopableMultipointEnvelopEditor::Create(r.node, r.title, r.builder.GetShared());
    });
    // The template argument picks the editor, so it must match the plain name: Basic for
    // multisegment here, Loopable for the entry below.
    registry.Register("regen-drawing_multisegment", [](const ElementRequest& r) -> SmartComponent* {
        return MsegRegenDrawingFeature<BasicMultiPointEnvelopEditor>::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("regen-drawing_loopablemultisegment", [](const ElementRequest& r) -> SmartComponent* {
        return MsegRegenDrawingFeature<LoopableMultipointEnvelopEditor>::Create(r.node, r.title,
                                                                                r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
