/*
 * Binds element names of the UI description to functions that build the screens. Each creator gets
 * an ElementRequest, passes its node, title and the builder's shared state to a factory, and
 * returns the new screen as a SmartComponent pointer. Screens without extra options share one
 * template, while the others have a creator of their own.
 */
#include "jucekorvanelib/widgets/filterscreens/FilterScreenRegistration.h"

#include "jucekorvanelib/DeclarativeUI/BuilderRegistries.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/filterscreens/FilterScreens.h"
#include "jucekorvanelib/widgets/filterscreens/GrainShapeScreen.h"
#include "jucekorvanelib/widgets/filterscreens/LfoShapeScreen.h"
#include "jucekorvanelib/widgets/filterscreens/TranceGateShapeScreen.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The screen type exists only as the template argument, so the lambda captures nothing and `name`
// serves just as the registry key. A class fits here when CreateScreen can build it from node,
// title and shared state alone.
template <class Screen>
void RegisterScreen(DeclarativeUI::ElementRegistry& registry, const char* name)
{
    registry.Register(name, [](const DeclarativeUI::ElementRequest& r) -> DeclarativeUI::SmartComponent* {
        return IFilterScreen::CreateScreen<Screen>(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace

void RegisterFilterScreenElements(DeclarativeUI::ElementRegistry& registry)
{
    using DeclarativeUI::ElementRequest;
    using DeclarativeUI::SmartComponent;
    // The creators' errors reach the builder, which fails the build.
    RegisterScreen<SvfMorphFilterScreen>(registry, "filterscreen_svfmorph");
    RegisterScreen<SurgeonFilterScreen>(registry, "filterscreen_surgeon");
    RegisterScreen<HpLpFilterScreen>(registry, "filterscreen_hplp");
    // This does not go through RegisterScreen because the finished screen still needs a setting
    // changed before the builder receives it.
    registry.Register("filterscreen_cluster", [](const ElementRequest& r) -> SmartComponent* {
        // The cluster sets its own range at every evaluation.
        ClusterFilterScreen* screen = IFilterScreen::CreateScreen<ClusterFilterScreen>(r.node, r.title,
                                                                                       r.builder.GetShared());
        screen->SetAdaptiveYAxis(false);
        return screen;
    });
    RegisterScreen<RageFilterScreen>(registry, "filterscreen_rage");
    RegisterScreen<ReverbFilterScreen>(registry, "filterscreen_reverb");
    RegisterScreen<PhaserFilterScreen>(registry, "filterscreen_phaser");
    RegisterScreen<FormantFilterScreen>(registry, "filterscreen_formant");
    RegisterScreen<RippleFilterScreen>(registry, "filterscreen_ripple");
    // The comb and the multi-mode screen have their own Create, since both read extra XML
    // attributes that their constructors take as arguments.
    registry.Register("filterscreen_comb", [](const ElementRequest& r) -> SmartComponent* {
        return CombFilterScreen::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("filterscreen_multimode", [](const ElementRequest& r) -> SmartComponent* {
        return MultiModeBiquadScreen::Create(r.node, r.title, r.builder.GetShared());
    });
    // The three shape screens below are not filter responses, yet their element names depend on
    // this same call.
    registry.Register("lfoscreen", [](const ElementRequest& r) -> SmartComponent* {
        return LfoShapeScreen::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("grainshapescreen", [](const ElementRequest& r) -> SmartComponent* {
        return GrainShapeScreen::Create(r.node, r.title, r.builder.GetShared());
    });
    registry.Register("trancegateshapescreen", [](const ElementRequest& r) -> SmartComponent* {
        return TranceGateShapeScreen::Create(r.node, r.title, r.builder.GetShared());
    });
}

}  // namespace Korvane::JuceKorvaneLib
