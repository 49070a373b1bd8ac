#pragma once
// Registers a view's composers: a combination is registered once every one
// of its features is built. Include this header only in the instance units.
#include "jucekorvanelib/widgets/sliders/SliderComposer.h"
#include "jucekorvanelib/widgets/sliders/SliderFeatureBuilt.h"

// The built features (each header specialises kFeatureBuilt for its class).
#include "jucekorvanelib/widgets/sliders/features/FeaturesII.h"
#include "jucekorvanelib/widgets/sliders/features/FeaturesIII.h"

namespace Korvane::JuceKorvaneLib {

namespace SliderCombinationDetail {

template <class View, class Combo, class... Features>
void RegisterIfBuilt(SliderClassTable& table, FeatureList<Features...>)
{
    if constexpr ((kFeatureBuilt<Features> && ...))
        RegisterComposer<View, Combo, Features...>(table);
}

template <class View, class... Combos>
void RegisterAll(SliderClassTable& table)
{
    (RegisterIfBuilt<View, Combos>(table, typename ComboFeatures<Combos>::type{}), ...);
}

}  // namespace SliderCombinationDetail

// Registers a view's own class, its composer without features and its
// composers with every built combination.
template <class View>
void RegisterSliderView(SliderClassTable& table)
{
    RegisterPlainView<View>(table);
    RegisterComposer<View, NoFeature, WithNoFeature>(table);
    SliderCombinationDetail::RegisterAll<
        View, AutoFade, AutoFold, Constrained, ConstrainedFader, CustomReset, CustomResetFader, Discretized,
        DiscretizedMappedSensitivity, Double, DoubleAndModulation, DoubleMagnetic, DoubleModulationFader, Fader,
        FaderFeedback, Feedback, Ghost, GhostFader, HiddenAndVarying, Highlight, Magnetic, MagneticConstrainedFader,
        MagneticDiscretized, MagneticFader, MagneticFaderSwitch, MagneticFeedback, MagneticHiddenAndVarying,
        MagneticHiddenAndVaryingFeedback, MagneticModFader, MagneticModulation, MagneticModulationHighlight,
        MagneticModulationHighlightDiscretized, MagneticRandomFader, MagneticSwitch, MappedSensitivity, Modulation,
        ModulationDiscretized, ModulationFader, ModulationHighlight, ModulationHighlightDiscretized, MouseDownParam,
        MouseUpNotifier, ParameterSum, RandomFader, RandomFaderAndTooltip, Switch>(table);
}

}  // namespace Korvane::JuceKorvaneLib
