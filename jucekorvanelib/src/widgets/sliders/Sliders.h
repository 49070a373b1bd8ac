#pragma once
// The slider factory: every slider element of a GUI description becomes one
// view (how it is drawn) composed with one feature combination (what it adds)
// by SliderComposer<View, Combo, Features...>. This header names the
// combinations, the feature base and the two factory functions; the composer
// template itself is in SliderComposer.h, included only by the units that
// instantiate it.
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

// The base of every feature mix-in.
class SliderFeature
{
public:
    virtual ~SliderFeature() = default;
    virtual ISlider* GetSlider() = 0;
    virtual const ISlider* GetSlider() const = 0;
    // A text replacing the slider's value text; empty: no replacement.
    virtual void GetValueText(std::string& out, float normalized)
    {
        (void)normalized;
        out.clear();
    }
    // Where the value popup is anchored; (INT_MAX, INT_MAX): no opinion.
    virtual std::pair<int, int> GetTooltipPosition() { return {INT_MAX, INT_MAX}; }
};

// The empty feature.
class WithNoFeature : public SliderFeature
{
};

// The combination tags.
struct AutoFade {};
struct AutoFold {};
struct Constrained {};
struct ConstrainedFader {};
struct CustomReset {};
struct CustomResetFader {};
struct Discretized {};
struct DiscretizedMappedSensitivity {};
struct Double {};
struct DoubleAndModulation {};
struct DoubleMagnetic {};
struct DoubleModulationFader {};
struct Fader {};
struct FaderFeedback {};
struct Feedback {};
struct Ghost {};
struct GhostFader {};
struct HiddenAndVarying {};
struct Highlight {};
struct Magnetic {};
struct MagneticConstrainedFader {};
struct MagneticDiscretized {};
struct MagneticFader {};
struct MagneticFaderSwitch {};
struct MagneticFeedback {};
struct MagneticHiddenAndVarying {};
struct MagneticHiddenAndVaryingFeedback {};
struct MagneticModFader {};
struct MagneticModulation {};
struct MagneticModulationHighlight {};
struct MagneticModulationHighlightDiscretized {};
struct MagneticRandomFader {};
struct MagneticSwitch {};
struct MappedSensitivity {};
struct Modulation {};
struct ModulationDiscretized {};
struct ModulationFader {};
struct ModulationHighlight {};
struct ModulationHighlightDiscretized {};
struct MouseDownParam {};
struct MouseUpNotifier {};
struct NoFeature {};
struct ParameterSum {};
struct RandomFader {};
struct RandomFaderAndTooltip {};
struct Switch {};

// The XML type name of each combination tag.
template <class Combo>
constexpr std::string_view kComboTypeName = "";
template <>
inline constexpr std::string_view kComboTypeName<AutoFade> = "autofade";
template <>
inline constexpr std::string_view kComboTypeName<AutoFold> = "autofold";
template <>
inline constexpr std::string_view kComboTypeName<Constrained> = "constrained";
template <>
inline constexpr std::string_view kComboTypeName<ConstrainedFader> = "constrainedfader";
template <>
inline constexpr std::string_view kComboTypeName<CustomReset> = "customreset";
template <>
inline constexpr std::string_view kComboTypeName<CustomResetFader> = "customresetfader";
template <>
inline constexpr std::string_view kComboTypeName<Discretized> = "discretized";
template <>
inline constexpr std::string_view kComboTypeName<DiscretizedMappedSensitivity> = "discretizedmappedsensitivity";
template <>
inline constexpr std::string_view kComboTypeName<Double> = "double";
template <>
inline constexpr std::string_view kComboTypeName<DoubleAndModulation> = "doubleandmod";
template <>
inline constexpr std::string_view kComboTypeName<DoubleMagnetic> = "doublemagnetic";
template <>
inline constexpr std::string_view kComboTypeName<DoubleModulationFader> = "doublemodfader";
template <>
inline constexpr std::string_view kComboTypeName<Fader> = "fader";
template <>
inline constexpr std::string_view kComboTypeName<FaderFeedback> = "faderfeedback";
template <>
inline constexpr std::string_view kComboTypeName<Feedback> = "feedback";
template <>
inline constexpr std::string_view kComboTypeName<Ghost> = "ghost";
template <>
inline constexpr std::string_view kComboTypeName<GhostFader> = "ghostfader";
template <>
inline constexpr std::string_view kComboTypeName<HiddenAndVarying> = "hiddenandvarying";
template <>
inline constexpr std::string_view kComboTypeName<Highlight> = "highlight";
template <>
inline constexpr std::string_view kComboTypeName<Magnetic> = "magnetic";
template <>
inline constexpr std::string_view kComboTypeName<MagneticConstrainedFader> = "magneticconstrainedfader";
template <>
inline constexpr std::string_view kComboTypeName<MagneticDiscretized> = "magneticdiscretized";
template <>
inline constexpr std::string_view kComboTypeName<MagneticFader> = "magneticfader";
template <>
inline constexpr std::string_view kComboTypeName<MagneticFaderSwitch> = "magneticfaderswitch";
template <>
inline constexpr std::string_view kComboTypeName<MagneticFeedback> = "magneticfeedback";
template <>
inline constexpr std::string_view kComboTypeName<MagneticHiddenAndVarying> = "magnetichiddenandvarying";
template <>
inline constexpr std::string_view kComboTypeName<MagneticHiddenAndVaryingFeedback> = "magnetichiddenandvaryingfeedback";
template <>
inline constexpr std::string_view kComboTypeName<MagneticModFader> = "magneticmodfader";
template <>
inline constexpr std::string_view kComboTypeName<MagneticModulation> = "magneticmodulation";
template <>
inline constexpr std::string_view kComboTypeName<MagneticModulationHighlight> = "magneticmodulationhighlight";
template <>
inline constexpr std::string_view kComboTypeName<MagneticModulationHighlightDiscretized> = "magneticmodulationhighlightdiscretized";
template <>
inline constexpr std::string_view kComboTypeName<MagneticRandomFader> = "magneticrandomfader";
template <>
inline constexpr std::string_view kComboTypeName<MagneticSwitch> = "magneticswitch";
template <>
inline constexpr std::string_view kComboTypeName<MappedSensitivity> = "mapped_sensitivity";
template <>
inline constexpr std::string_view kComboTypeName<Modulation> = "modulation";
template <>
inline constexpr std::string_view kComboTypeName<ModulationDiscretized> = "modulationdiscretized";
template <>
inline constexpr std::string_view kComboTypeName<ModulationFader> = "modfader";
template <>
inline constexpr std::string_view kComboTypeName<ModulationHighlight> = "modulationhighlight";
template <>
inline constexpr std::string_view kComboTypeName<ModulationHighlightDiscretized> = "modulationhighlightdiscretized";
template <>
inline constexpr std::string_view kComboTypeName<MouseDownParam> = "mousedownparam";
template <>
inline constexpr std::string_view kComboTypeName<MouseUpNotifier> = "mouseupnotifier";
template <>
inline constexpr std::string_view kComboTypeName<ParameterSum> = "parametersum";
template <>
inline constexpr std::string_view kComboTypeName<RandomFader> = "randomfader";
template <>
inline constexpr std::string_view kComboTypeName<RandomFaderAndTooltip> = "radomfaderandtooltip";
template <>
inline constexpr std::string_view kComboTypeName<Switch> = "switch";

// The nine XML view names, and the 45 non-empty XML type names of the
// combinations, in table order.
const std::vector<std::string>& GetSliderViewNames();
const std::vector<std::string>& GetSliderComboTypeNames();
// True for the view names an element may carry as its own name ("softknob"
// and the other five after "softbar"); false for "slider", "softbar" and
// every other text. The builder's slider hook answers from the same list.
using DeclarativeUI::IsSliderViewName;

// The parameters of a slider element: the main id (-1 when none), the ids
// and their titles (the main one first, with an empty title; untitled
// entries have an empty title), and the builder's record they come from.
struct SliderParameters
{
    int mainId = -1;
    std::vector<int> ids;
    std::vector<std::string> titles;
    DeclarativeUI::ParametersAttributes attributes;
};
SliderParameters ReadSliderParameters(const XmlNode* node, const std::string& name, SShared& shared);
// Tooltip registration of a built slider (unless "param-tooltip" is off).
void RegisterSliderTooltip(ISlider& slider, SShared& shared, const SliderParameters& params);
// The attribute table of a composed slider: the view's table under the
// view's name, with the combination's name as the constant "type"; the
// features add their entries to it.
AttributeDescriptionMap ComposedSliderDescriptions(const AttributeDescriptionMap& viewTable, std::string viewName,
                                                   std::string_view comboName);
// Builds a composed slider from its element: reads the parameters and the
// common slider attributes, constructs the slider, names its parameters,
// binds MIDI learn, registers its tooltip, lets the class read its own
// attributes and shows the model's value. The caller owns the result.
ISlider* BuildComposedSlider(
    const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared,
    ISlider* (*construct)(const std::string&, const ISliderAttribute&, IParameterControllerGenerator*,
                          const std::vector<int>&),
    void (*readAttributes)(ISlider&, const XmlNode*, const std::string&, SShared&, const SliderParameters&));

// Builds the slider of a slider element; throws CException for an unknown
// view or combination (and for any error of the build). The caller owns it.
// The element name is the node's own unless the builder resolved another.
ISlider* CreateSliderFromXML(const XmlNode* node, const std::string& name,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared,
                             const std::string& elementName = {});

// A new slider of that view and combination (empty: a plain view) built with
// the plain constructor; null when the names match nothing.
ISlider* CreateSliderFromNames(const std::string& viewName, const std::string& comboName, const std::string& name,
                               const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                               const std::vector<int>& paramIds);

// ---- the table of composed classes, filled by the instance units ----
// Plain function pointers: every entry is a class's static factory or a
// lambda without captures, and a std::function per entry would be one more
// template instance in each of the hundreds of composers.
struct SliderClassEntry
{
    ISlider* (*createFromXML)(const XmlNode*, const std::string&, DeclarativeUI::IMidiAssignmentManager*,
                              SShared&) = nullptr;
    ISlider* (*create)(const std::string&, const ISliderAttribute&, IParameterControllerGenerator*,
                       const std::vector<int>&) = nullptr;
};
// Keyed by (view name, type name); the NoFeature composers under an empty
// type name.
using SliderClassTable = std::map<std::pair<std::string, std::string>, SliderClassEntry>;
// Enters one class; out of line, so that the hundreds of composers do not
// each carry a copy of the table insertion.
void AddSliderClass(SliderClassTable& table, std::string viewName, std::string typeName, SliderClassEntry entry);
void RegisterSliderInstances1(SliderClassTable& table);
void RegisterSliderInstances2(SliderClassTable& table);
void RegisterSliderInstances3(SliderClassTable& table);
void RegisterSliderInstances4(SliderClassTable& table);

}  // namespace Korvane::JuceKorvaneLib
