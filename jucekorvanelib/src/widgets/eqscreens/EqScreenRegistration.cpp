/*
 * Connects element names to the functions that create the screens. Registering builds no widget:
 * each lambda constructs its screen when it is called with a request, taking the title and, where
 * needed, the node and the builder's shared state from that request. Only "param-eq" has two
 * possible classes behind one name.
 */
#include "jucekorvanelib/widgets/eqscreens/EqScreenRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/eqscreens/DeprecatedParamEQ.h"
#include "jucekorvanelib/widgets/eqscreens/DistortionScreen.h"
#include "jucekorvanelib/widgets/eqscreens/GraduationComponent.h"
#include "jucekorvanelib/widgets/eqscreens/MultiBandEQ.h"
#include "jucekorvanelib/widgets/eqscreens/ParamEQ.h"
#include "jucekorvanelib/widgets/eqscreens/ReverbScreen.h"
#include "jucekorvanelib/widgets/eqscreens/WaveformDisplay.h"

namespace Korvane::JuceKorvaneLib {

// The option is captured by value, because the stored lambda can run after this call has returned
// and its argument is gone.
void RegisterEqScreenElements(DeclarativeUI::ElementRegistry& registry, bool legacyOption)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("param-eq", [legacyOption](const ElementRequest& r) -> SmartComponent* {
        // Either test alone selects the four-band view. The second one does not look at
        // legacyOption, so a matching slot index and instrument name give the older view even with
        // the option off. Both are evaluated per request, since the product and instrument names
        // come from the builder that makes the request.
        if (DeclarativeUI::BuildsLegacyWidgets(legacyOption, r.builder.GetProductName()) ||
            DeclarativeUI::IsLegacySlotInstrument(r.builder.GetShared().mSlotIndex, r.builder.GetInstrumentName()))
            return DeprecatedParamEQ::Create(r.node, r.title, r.builder.GetShared());
        return ParamEQ::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("multibandeq", [](const ElementRequest& r) -> SmartComponent* {
        return MultiBandEQ::Create(r.node, r.title, r.builder.GetShared());
    });
    // Built with its defaults; the builder's attribute step reads the rest.
    registry.Register("graduation",
                      [](const ElementRequest& r) -> SmartComponent* { return new GraduationComponent(r.title); });
    registry.Register("distortion-screen", [](const ElementRequest& r) -> SmartComponent* {
        return DistortionScreen::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("reverb-screen", [](const ElementRequest& r) -> SmartComponent* {
        return ReverbScreen::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("waveformdisplay", [](const ElementRequest& r) -> SmartComponent* {
        return WaveformDisplay::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
