/*
 * Binds each meter's element name to a function that creates it. RegisterMeterElements fills the
 * registry it is given; a request then supplies the node, the title and, through its builder, the
 * shared state, and the matching lambda passes them to the class's Create and returns the raw
 * pointer.
 */
#include "jucekorvanelib/widgets/meters/MeterRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/meters/CircularBandsViewer.h"
#include "jucekorvanelib/widgets/meters/IVuMeter.h"
#include "jucekorvanelib/widgets/meters/LiveClock.h"
#include "jucekorvanelib/widgets/meters/VoiceModulator.h"
#include "jucekorvanelib/widgets/meters/VuMeter.h"

namespace Korvane::JuceKorvaneLib {

// The lambdas capture nothing and take everything from the request, so they stay valid after this
// function returns and can serve repeated requests.
void RegisterMeterElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("vumeter", [](const ElementRequest& r) -> SmartComponent* {
        return VuMeter::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("softvumeter", [](const ElementRequest& r) -> SmartComponent* {
        return SoftVuMeter::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("imagevumeter", [](const ElementRequest& r) -> SmartComponent* {
        return ImageVuMeter::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("vumeterclip", [](const ElementRequest& r) -> SmartComponent* {
        return VuMeterClip::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("vumeterpeak", [](const ElementRequest& r) -> SmartComponent* {
        return VuMeterPeakDisplay::Create(r.node, r.title, r.builder.GetShared());
    });
    // The string is the lookup key and is independent of the class name, so renaming one does not
    // change the other.
    registry.Register("circular-bands-view", [](const ElementRequest& r) -> SmartComponent* {
        return CircularBandsViewer::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("voicemodulator", [](const ElementRequest& r) -> SmartComponent* {
        return VoiceModulator::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("liveclock", [](const ElementRequest& r) -> SmartComponent* {
        return LiveClock::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
