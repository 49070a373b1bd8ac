/*
 * Ties the element names of the GUI description to the Create functions of the browsers, each of
 * which gets the element's node, its title and the builder's shared context. It has to run on a
 * builder's registry before that builder meets such elements, as the tests do right after making
 * each builder.
 */
#include "jucekorvanelib/widgets/localpresets/LocalPresetRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/localpresets/LocalPresetComboboxBrowser.h"
#include "jucekorvanelib/widgets/localpresets/MsegPresetBrowser.h"

namespace Korvane::JuceKorvaneLib {

// The lambdas capture nothing, so they stay callable after this function returns.
void RegisterLocalPresetElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    registry.Register("localpresetcombobrowser", [](const ElementRequest& r) -> SmartComponent* {
        return LocalPresetComboboxBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("localpresetcombobrowser_controlled", [](const ElementRequest& r) -> SmartComponent* {
        return LocalPresetComboboxBrowserControlled::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("msegpresetbrowser", [](const ElementRequest& r) -> SmartComponent* {
        return MsegPresetBrowser::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
