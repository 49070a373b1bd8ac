/*
 * Ties each slider combination, at compile time, to an ordered list of feature classes, and holds
 * a flag per feature that tells whether its class is available. SliderCombinations.h looks up the
 * list of a combination, tests the flags of all its features and, if they are all true, hands the
 * same list to RegisterComposer. There the list becomes the base classes of SliderComposer, so the
 * order written here is also the order in which hooks run. A combination with a feature whose flag
 * is still false is skipped without any error, so the feature headers must be included before the
 * registration templates are instantiated.
 */
#pragma once
// The feature classes of the sliders, the mark a feature header sets when its
// class is built, and the features of every combination in template order.
// Feature headers include this header; the instance units include
// SliderCombinations.h.
#include "jucekorvanelib/widgets/sliders/Sliders.h"

namespace Korvane::JuceKorvaneLib {

// Declarations are enough here because the lists only name these classes as template arguments.
// The full definition is needed once SliderComposer derives from them.
class WithAutoFade;
class WithAutoFoldFader;
class WithFader;
class WithGhost;
class WithMagnetism;
class WithFeedback;
class WithSecondaryParam;
class WithModulationDisplay;
class WithParamConstrainer;
class WithCustomResetValue;
class WithDiscretization;
class WithMappedSensitivity;
class WithParamSum;
class WithSwitch;
class WithHighlightedRegion;
class WithMouseDownParam;
class WithNotifyOnMouseUp;
class WithVaryingColor;
class WithHideOnDefaultValue;
class WithFaderRandom;
class WithFaderRandomAndTooltip;

// Specialised to true by the header that defines the feature.
template <class Feature>
inline constexpr bool kFeatureBuilt = false;

// An empty tag that carries the features as a type. RegisterIfBuilt receives an object of it just
// to deduce the pack, so no feature is constructed.
template <class... Features>
struct FeatureList
{
};

// Left undefined on purpose of the lookup: a combination passed to RegisterAll without a list
// below fails to compile, whereas one with an unbuilt feature is merely left out.
template <class Combo>
struct ComboFeatures;

// Variadic because the feature list itself contains commas. A second use for the same combination
// is a compile error, as it would define the same specialisation twice.
#define QV_SLIDER_COMBO(Combo, ...)               \
    template <>                                   \
    struct ComboFeatures<Combo>                   \
    {                                             \
        using type = FeatureList<__VA_ARGS__>;    \
    };

// Order matters within a line. If both features of ConstrainedFader compute a new value,
// WithParamConstrainer wins as the first; if both name a popup position, WithFader wins as the
// last. MagneticModulationHighlightDiscretized has WithMagnetism at the end, while the other names
// starting with Magnetic have it in front, so do not sort the lists. A new combination also has to
// be added to RegisterSliderView.
QV_SLIDER_COMBO(AutoFade, WithAutoFade)
QV_SLIDER_COMBO(AutoFold, WithAutoFoldFader)
QV_SLIDER_COMBO(Constrained, WithParamConstrainer)
QV_SLIDER_COMBO(ConstrainedFader, WithParamConstrainer, WithFader)
QV_SLIDER_COMBO(CustomReset, WithCustomResetValue)
QV_SLIDER_COMBO(CustomResetFader, WithCustomResetValue, WithFader)
QV_SLIDER_COMBO(Discretized, WithDiscretization)
QV_SLIDER_COMBO(DiscretizedMappedSensitivity, WithDiscretization, WithMappedSensitivity)
QV_SLIDER_COMBO(Double, WithSecondaryParam)
QV_SLIDER_COMBO(DoubleAndModulation, WithModulationDisplay, WithSecondaryParam)
QV_SLIDER_COMBO(DoubleMagnetic, WithSecondaryParam, WithMagnetism)
QV_SLIDER_COMBO(DoubleModulationFader, WithModulationDisplay, WithFader, WithSecondaryParam)
QV_SLIDER_COMBO(Fader, WithFader)
QV_SLIDER_COMBO(FaderFeedback, WithFeedback, WithFader)
QV_SLIDER_COMBO(Feedback, WithFeedback)
QV_SLIDER_COMBO(Ghost, WithGhost)
QV_SLIDER_COMBO(GhostFader, WithGhost, WithFader, WithDiscretization)
QV_SLIDER_COMBO(HiddenAndVarying, WithHideOnDefaultValue, WithVaryingColor)
QV_SLIDER_COMBO(Highlight, WithHighlightedRegion)
QV_SLIDER_COMBO(Magnetic, WithMagnetism)
QV_SLIDER_COMBO(MagneticConstrainedFader, WithMagnetism, WithParamConstrainer, WithFader)
QV_SLIDER_COMBO(MagneticDiscretized, WithMagnetism, WithDiscretization)
QV_SLIDER_COMBO(MagneticFader, WithMagnetism, WithFader)
QV_SLIDER_COMBO(MagneticFaderSwitch, WithMagnetism, WithFader, WithSwitch)
QV_SLIDER_COMBO(MagneticFeedback, WithMagnetism, WithFeedback)
QV_SLIDER_COMBO(MagneticHiddenAndVarying, WithMagnetism, WithHideOnDefaultValue, WithVaryingColor)
QV_SLIDER_COMBO(MagneticHiddenAndVaryingFeedback, WithMagnetism, WithHideOnDefaultValue, WithVaryingColor,
                WithFeedback)
QV_SLIDER_COMBO(MagneticModFader, WithMagnetism, WithModulationDisplay, WithFader)
QV_SLIDER_COMBO(MagneticModulation, WithMagnetism, WithModulationDisplay)
QV_SLIDER_COMBO(MagneticModulationHighlight, WithMagnetism, WithModulationDisplay, WithHighlightedRegion)
QV_SLIDER_COMBO(MagneticModulationHighlightDiscretized, WithModulationDisplay, WithHighlightedRegion,
                WithDiscretization, WithMagnetism)
QV_SLIDER_COMBO(MagneticRandomFader, WithMagnetism, WithFaderRandom)
QV_SLIDER_COMBO(MagneticSwitch, WithMagnetism, WithSwitch)
QV_SLIDER_COMBO(MappedSensitivity, WithMappedSensitivity)
QV_SLIDER_COMBO(Modulation, WithModulationDisplay)
QV_SLIDER_COMBO(ModulationDiscretized, WithModulationDisplay, WithDiscretization)
QV_SLIDER_COMBO(ModulationFader, WithModulationDisplay, WithFader)
QV_SLIDER_COMBO(ModulationHighlight, WithModulationDisplay, WithHighlightedRegion)
QV_SLIDER_COMBO(ModulationHighlightDiscretized, WithModulationDisplay, WithHighlightedRegion, WithDiscretization)
QV_SLIDER_COMBO(MouseDownParam, WithMouseDownParam)
QV_SLIDER_COMBO(MouseUpNotifier, WithNotifyOnMouseUp)
QV_SLIDER_COMBO(ParameterSum, WithParamSum)
QV_SLIDER_COMBO(RandomFader, WithFaderRandom)
QV_SLIDER_COMBO(RandomFaderAndTooltip, WithFaderRandomAndTooltip)
QV_SLIDER_COMBO(Switch, WithSwitch)

#undef QV_SLIDER_COMBO

}  // namespace Korvane::JuceKorvaneLib
